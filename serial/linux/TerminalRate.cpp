// The kernel's own termios2 cannot share a file with <termios.h>, whose struct of the same name
// differs; this file includes the kernel's alone.
#include "serial/linux/TerminalRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool TerminalRate::SetArbitrary(int nFd, std::uint32_t nRate) {
    termios2 t{};
    if (::ioctl(nFd, TCGETS2, &t) != 0) {
        return false;
    }
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = nRate;
    t.c_ospeed = nRate;
    return ::ioctl(nFd, TCSETS2, &t) == 0;
}

std::optional<std::uint32_t> TerminalRate::Read(int nFd) {
    termios2 t{};
    if (::ioctl(nFd, TCGETS2, &t) != 0) {
        return std::nullopt;
    }
    return t.c_ospeed;
}
