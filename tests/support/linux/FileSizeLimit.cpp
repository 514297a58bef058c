#include "support/FileSizeLimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

[[noreturn]] void ThrowErrno(const char* szWhat) {
    throw std::system_error(errno, std::generic_category(), szWhat);
}

}  // namespace

CFileSizeLimit::CFileSizeLimit(std::uint64_t nBytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ThrowErrno("getrlimit(RLIMIT_FSIZE)");
    }
    m_nOldLimit = limit.rlim_cur;
    m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (m_pOldHandler == SIG_ERR) {
        ThrowErrno("signal(SIGXFSZ)");
    }
    limit.rlim_cur = static_cast<rlim_t>(nBytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        const int nError = errno;
        std::signal(SIGXFSZ, m_pOldHandler);
        throw std::system_error(nError, std::generic_category(), "setrlimit(RLIMIT_FSIZE)");
    }
    m_bInForce = true;
}

// Raising the soft limit back to where it was never exceeds the hard one, so a failure here is
// an impossible state: made loud rather than leaving later tests to a full disk.
CFileSizeLimit::~CFileSizeLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(m_nOldLimit);
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            std::signal(SIGXFSZ, m_pOldHandler);
            return;
        }
    }
    std::fprintf(stderr, "restoring the file size limit: %s\n", std::strerror(errno));
    std::abort();
}
