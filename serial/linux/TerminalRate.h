// A terminal's rate in baud as the kernel holds it, through its arbitrary-rate interface
// (termios2), which also reaches the rates termios has no constant for.
#pragma once

#include <cstdint>
#include <optional>

namespace TerminalRate {

// Sets nRate both ways and leaves every other setting as it is; false with errno.
bool SetArbitrary(int nFd, std::uint32_t nRate);

// The rate the terminal runs at now (output), or nothing with errno.
std::optional<std::uint32_t> Read(int nFd);

}  // namespace TerminalRate
