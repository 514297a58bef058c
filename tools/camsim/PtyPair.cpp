/*
 * Opens a pseudo-terminal pair, records the slave's path and prepares both ends for binary
 * traffic. The path is read while the slave is open, so it stays usable after CloseSlave.
 */
#include "tools/camsim/PtyPair.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace {

[[noreturn]] void ThrowErrno(const char* szWhat) {
    throw std::system_error(errno, std::generic_category(), szWhat);
}

std::string TerminalName(int fd) {
    std::array<char, 256> name{};
    // ttyname_r reports its error as the return value, not in errno.
    if (const int nError = ttyname_r(fd, name.data(), name.size()); nError != 0) {
        throw std::system_error(nError, std::generic_category(), "ttyname_r");
    }
    return name.data();
}

// Without raw mode the terminal would echo, translate or act on some byte values, which would
// damage image data.
void MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        ThrowErrno("tcgetattr on terminal");
    }
    cfmakeraw(&settings);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        ThrowErrno("tcsetattr on terminal");
    }
}

void SetNonBlocking(int fd) {
    // The flags are read first so that adding O_NONBLOCK keeps those already set.
    const int nFlags = fcntl(fd, F_GETFL);
    if (nFlags < 0 || fcntl(fd, F_SETFL, nFlags | O_NONBLOCK) != 0) {
        ThrowErrno("making the master non-blocking");
    }
}

}  // namespace

CPtyPair::CPtyPair() {
    if (openpty(&m_fdMaster, &m_fdSlave, nullptr, nullptr, nullptr) != 0) {
        ThrowErrno("openpty");
    }
    try {
        m_strSlavePath = TerminalName(m_fdSlave);
        MakeRaw(m_fdSlave);
        SetNonBlocking(m_fdMaster);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so both ends are closed here.
        CloseSlave();
        CloseMaster();
        throw;
    }
}

CPtyPair::~CPtyPair() {
    CloseSlave();
    CloseMaster();
}

// Resetting the descriptor to -1 makes a second call harmless, as when the destructor follows an
// earlier CloseSlave.
void CPtyPair::CloseSlave() {
    if (m_fdSlave >= 0) {
        close(m_fdSlave);
        m_fdSlave = -1;
    }
}

void CPtyPair::CloseMaster() {
    if (m_fdMaster >= 0) {
        close(m_fdMaster);
        m_fdMaster = -1;
    }
}
