#include "serial/linux/UucpLock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

bool IsAlive(long nPid) {
    return nPid > 0 && (::kill(static_cast<pid_t>(nPid), 0) == 0 || errno == EPERM);
}

}  // namespace

CUucpLock::CUucpLock(std::string strLockDir, const std::string& strDeviceName)
    : m_strLockDir(std::move(strLockDir)), m_strPath(m_strLockDir + "/LCK.." + strDeviceName) {}

CUucpLock::~CUucpLock() {
    Release();
}

// The usual form is the id in ASCII, ten characters wide with a newline; old programs wrote it
// as a binary int of four bytes.
std::optional<long> CUucpLock::ReadPid() const {
    std::ifstream file(m_strPath, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    const std::string strContent = content.str();
    long nPid = 0;
    std::istringstream text(strContent);
    if (text >> nPid) {
        return nPid;
    }
    if (strContent.size() == sizeof(int)) {
        int nBinary = 0;
        std::memcpy(&nBinary, strContent.data(), sizeof nBinary);
        return nBinary;
    }
    return std::nullopt;
}

std::optional<PortHolder> CUucpLock::FindHolder() const {
    const std::optional<long> nPid = ReadPid();
    if (!nPid || *nPid == ::getpid() || !IsAlive(*nPid)) {
        return std::nullopt;
    }
    const auto nHolder = static_cast<pid_t>(*nPid);
    return PortHolder{nHolder, PortHolders::ProgramName("/proc", nHolder)};
}

void CUucpLock::Acquire() {
    char szPid[16];
    const int nLength =
        std::snprintf(szPid, sizeof szPid, "%10ld\n", static_cast<long>(::getpid()));
    for (int nTry = 0; nTry < 2; ++nTry) {
        const int fd = ::open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool bWritten = ::write(fd, szPid, static_cast<std::size_t>(nLength)) == nLength;
            ::close(fd);
            m_bHeld = bWritten;
            if (!bWritten) {
                ::unlink(m_strPath.c_str());
            }
            return;
        }
        if (errno != EEXIST || FindHolder()) {
            return;  // no lock folder we may write to, or a live holder came first
        }
        ::unlink(m_strPath.c_str());  // stale, or our own from an earlier open
    }
}

void CUucpLock::Release() {
    if (!m_bHeld) {
        return;
    }
    m_bHeld = false;
    const std::optional<long> nPid = ReadPid();
    if (nPid && *nPid == ::getpid()) {
        ::unlink(m_strPath.c_str());
    }
}
