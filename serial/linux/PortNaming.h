// The name rules of the Linux serial port list: which device names are serial ports and in
// which order they are numbered. Pure functions, no file system access.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace PortNaming {

// The device families, in numbering order.
enum class EFamily : std::uint8_t { TTY_S, TTY_USB, TTY_ACM, TTY_AMA, RFCOMM };

struct PortName {
    EFamily eFamily = EFamily::TTY_S;
    std::uint32_t nIndex = 0;  // the numeric suffix, "ttyUSB10" gives 10
};

// "ttyUSB10" gives {TTY_USB, 10}. A name that is not a family prefix followed by one to nine
// decimal digits gives nothing ("ttyUSBx", "ttyS", "ttySAC0", "ttyUSB0.1").
std::optional<PortName> ParsePortName(std::string_view strName);

// Numbering order: family first, then numeric suffix, then the name itself so that two names
// with the same value ("ttyUSB1", "ttyUSB01") still have a fixed order. Both must parse.
bool NameLess(std::string_view strLeft, std::string_view strRight);

// ttyS devices exist for every possible 8250 port; only those with a UART behind them count.
bool NeedsHardwareCheck(EFamily eFamily);

// Whether the content of /sys/class/tty/<name>/type names a real UART: a number other than 0
// (PORT_UNKNOWN), surrounding white space allowed.
bool IsUartType(std::string_view strTypeFile);

}  // namespace PortNaming
