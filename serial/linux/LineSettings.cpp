/*
 * Builds the termios settings for a raw serial line from a device's current ones and a numeric
 * baud rate. MakeRaw works on a copy and looks the rate up through SpeedConstant; no device is
 * touched, so the caller must apply the result.
 */
#include "serial/linux/LineSettings.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<std::uint32_t, speed_t>, 31> SPEEDS = {{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
    {0, B0},
}};
}  // namespace

std::optional<speed_t> LineSettings::SpeedConstant(std::uint32_t nRate) {
    for (const auto& [nKnown, speed] : SPEEDS) {
        // Rate 0 must find nothing: B0 is termios's request to hang up, not a speed a line can run
        // at.
        if (nKnown == nRate && nRate != 0) {
            return speed;
        }
    }
    return std::nullopt;
}

termios LineSettings::MakeRaw(const termios& current, std::uint32_t nRate) {
    termios t = current;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // A rate of 250000 has no row in SPEEDS, so both speeds keep the values copied from current,
    // and the caller has to set the rate by other means.
    if (const std::optional<speed_t> speed = SpeedConstant(nRate)) {
        cfsetispeed(&t, *speed);
        cfsetospeed(&t, *speed);
    }
    return t;
}
