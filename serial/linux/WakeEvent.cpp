#include "serial/linux/WakeEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

CWakeEvent::~CWakeEvent() {
    Destroy();
}

bool CWakeEvent::Create() {
    Destroy();
    m_nFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_nFd >= 0;
}

void CWakeEvent::Destroy() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
}

bool CWakeEvent::Signal() {
    const std::uint64_t nOne = 1;
    for (;;) {
        if (::write(m_nFd, &nOne, sizeof nOne) == static_cast<ssize_t>(sizeof nOne)) {
            return true;
        }
        // EAGAIN means the counter is saturated: the descriptor is readable already.
        if (errno == EAGAIN) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

void CWakeEvent::Clear() {
    std::uint64_t nValue = 0;
    // Reading an eventfd resets its counter in one go; EAGAIN means it was clear already.
    while (::read(m_nFd, &nValue, sizeof nValue) < 0 && errno == EINTR) {
    }
}
