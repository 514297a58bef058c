// The line settings that an open port gets. Pure functions over termios.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

namespace LineSettings {

// The termios constant for nRate, where the system has one.
std::optional<speed_t> SpeedConstant(std::uint32_t nRate);

// From the device's current settings: nRate both ways when it has a termios constant (a rate
// without one is set afterwards, by TerminalRate::SetArbitrary, and the speed is left as it
// was), 8 data bits, no parity (parity checking off), one stop bit, CLOCAL and CREAD, raw binary
// mode (no echo, no canonical input, no CR/LF translation, no output processing, no signals),
// software flow control off because JPEG data carries 0x11 and 0x13, and VMIN 1 with VTIME 0:
// together with O_NONBLOCK a read then gives EAGAIN when nothing waits and 0 only at end of
// file (with VMIN 0 it would give 0 in both cases, and a quiet line would look like a vanished
// device). Hardware flow control (CRTSCTS) is off too: a handshake another program left would
// hold every request to a camera wired with three lines. Every other flag stays as it was.
termios MakeRaw(const termios& current, std::uint32_t nRate);

}  // namespace LineSettings
