#include "tools/camsim/DevLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

namespace {

constexpr int MAX_LINK_INDEX = 255;

[[noreturn]] void ThrowErrno(const std::string& strWhat) {
    throw std::system_error(errno, std::generic_category(), strWhat);
}

std::string ReadLink(const std::string& strPath) {
    std::array<char, 4096> target{};
    const ssize_t nLength = readlink(strPath.c_str(), target.data(), target.size() - 1);
    if (nLength < 0) {
        ThrowErrno("readlink " + strPath);
    }
    return std::string(target.data(), static_cast<size_t>(nLength));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where strPath leads when it is a link left over from a terminal that has gone, as a camsim
// that was killed leaves behind: a symbolic link to nothing, or one that already leads to
// strTarget. The system gives a new terminal the lowest free number, so the next camsim's
// terminal often takes the gone one's name; a link to it was made before it existed. Anything
// else (a file, a device, a link to something else that exists or cannot be looked at)
// belongs to someone and is not ours to take.
std::optional<std::string> StaleTarget(const std::string& strPath, const std::string& strTarget) {
    struct stat link {};
    if (lstat(strPath.c_str(), &link) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;  // gone meanwhile: someone else is at work on the name
        }
        ThrowErrno("lstat " + strPath);
    }
    if (!S_ISLNK(link.st_mode)) {
        return std::nullopt;
    }
    struct stat leadsTo {};
    struct stat ours {};
    if (stat(strPath.c_str(), &leadsTo) != 0) {
        return errno == ENOENT ? std::optional(ReadLink(strPath)) : std::nullopt;
    }
    if (stat(strTarget.c_str(), &ours) == 0 && SameFile(leadsTo, ours)) {
        return ReadLink(strPath);
    }
    return std::nullopt;
}

// Makes the new link under a name of its own in the same folder and renames it over the old
// one, so that the name never goes missing and never points anywhere half made.
void ReplaceLink(const std::string& strPath, const std::string& strTarget) {
    const std::filesystem::path path(strPath);
    const std::string strTemporary = (path.parent_path() / (".camsim-" + std::to_string(getpid()) +
                                                            "-" + path.filename().string()))
                                         .string();
    if (symlink(strTarget.c_str(), strTemporary.c_str()) != 0) {
        ThrowErrno("cannot create link " + strTemporary);
    }
    if (rename(strTemporary.c_str(), strPath.c_str()) != 0) {
        const int nError = errno;
        unlink(strTemporary.c_str());
        throw std::system_error(nError, std::generic_category(),
                                "rename " + strTemporary + " to " + strPath);
    }
}

}  // namespace

CDevLink::CDevLink(std::string strPath, std::string strTarget)
    : m_strPath(std::move(strPath)), m_strTarget(std::move(strTarget)) {}

std::unique_ptr<CDevLink> CDevLink::TryName(const std::string& strPath,
                                            const std::string& strTarget) {
    // symlink() fails on an existing name, so trying is the only race-free test of "free".
    if (symlink(strTarget.c_str(), strPath.c_str()) == 0) {
        return std::unique_ptr<CDevLink>(new CDevLink(strPath, strTarget));
    }
    if (errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "cannot create link " + strPath);
    }
    const std::optional<std::string> strGone = StaleTarget(strPath, strTarget);
    if (!strGone) {
        return nullptr;
    }
    ReplaceLink(strPath, strTarget);
    std::unique_ptr<CDevLink> pLink(new CDevLink(strPath, strTarget));
    pLink->m_strReplacedTarget = *strGone;
    return pLink;
}

std::unique_ptr<CDevLink> CDevLink::Create(const std::string& strPath,
                                           const std::string& strTarget) {
    std::unique_ptr<CDevLink> pLink = TryName(strPath, strTarget);
    if (!pLink) {
        throw std::system_error(EEXIST, std::generic_category(),
                                "cannot create link " + strPath +
                                    " (it is there and is not a link camsim left behind)");
    }
    return pLink;
}

std::unique_ptr<CDevLink> CDevLink::CreateFirstFree(const std::string& strPrefix,
                                                    const std::string& strTarget) {
    for (int k = 0; k <= MAX_LINK_INDEX; ++k) {
        if (std::unique_ptr<CDevLink> pLink = TryName(strPrefix + std::to_string(k), strTarget)) {
            return pLink;
        }
    }
    throw std::system_error(
        EEXIST, std::generic_category(),
        "no free name from " + strPrefix + "0 to " + strPrefix + std::to_string(MAX_LINK_INDEX));
}

void CDevLink::Retarget(const std::string& strTarget) {
    ReplaceLink(m_strPath, strTarget);
    m_strTarget = strTarget;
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
