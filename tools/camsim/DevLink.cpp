#include "tools/camsim/DevLink.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

namespace {

constexpr int MAX_LINK_INDEX = 255;

}  // namespace

CDevLink::CDevLink(std::string strPath, std::string strTarget)
    : m_strPath(std::move(strPath)), m_strTarget(std::move(strTarget)) {}

std::unique_ptr<CDevLink> CDevLink::Create(const std::string& strPath,
                                           const std::string& strTarget) {
    if (symlink(strTarget.c_str(), strPath.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create link " + strPath);
    }
    return std::unique_ptr<CDevLink>(new CDevLink(strPath, strTarget));
}

std::unique_ptr<CDevLink> CDevLink::CreateFirstFree(const std::string& strPrefix,
                                                    const std::string& strTarget) {
    // symlink() fails on an existing name, so trying is the only race-free test of "free".
    for (int k = 0; k <= MAX_LINK_INDEX; ++k) {
        const std::string strPath = strPrefix + std::to_string(k);
        if (symlink(strTarget.c_str(), strPath.c_str()) == 0) {
            return std::unique_ptr<CDevLink>(new CDevLink(strPath, strTarget));
        }
        if (errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot create link " + strPath);
        }
    }
    throw std::system_error(
        EEXIST, std::generic_category(),
        "no free name from " + strPrefix + "0 to " + strPrefix + std::to_string(MAX_LINK_INDEX));
}

bool CDevLink::MayLinkIn(const std::string& strFolder) {
    return access(strFolder.c_str(), W_OK) == 0;
}

CDevLink::~CDevLink() {
    // Someone may have replaced the link meanwhile; then it is theirs and stays.
    std::array<char, 4096> target{};
    const ssize_t nLength = readlink(m_strPath.c_str(), target.data(), target.size() - 1);
    if (nLength < 0 || m_strTarget != std::string(target.data(), static_cast<size_t>(nLength))) {
        std::cerr << "camsim: left " << m_strPath << " alone: it is no longer our link\n";
        return;
    }
    if (unlink(m_strPath.c_str()) != 0) {
        std::cerr << "camsim: cannot remove link " << m_strPath << ": " << std::strerror(errno)
                  << '\n';
    }
}
