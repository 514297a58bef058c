// The line settings that an open port gets on Windows, setting them on the device and putting
// back what it had.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/Outcome.h"
#include "serial/win32/ICommState.h"

namespace LineSettings {

// The rate and 8N1 alone, every other field as in current: what a driver that refuses the whole
// line set may still take.
DCB MakeBareLine(const DCB& current, std::uint32_t nRate);

// nRate baud, 8N1, in binary mode. Windows drivers keep the line settings from one program's use
// of a port to the next, so whatever a terminal program left must not touch the bytes: JPEG data
// carries 0x11 and 0x13, which software flow control would eat (and stop the output on), 0x00,
// which fNull would drop, and parity errors, which fErrorChar would replace and fAbortOnError
// would turn into failed reads; fDsrSensitivity would drop everything while DSR is low, as on a
// three-wire adapter. The characters and limits are set to values SetCommState accepts whatever
// the driver held. The whole line, not only what changes the bytes: a handshake (CTS, DSR)
// another program left holds every request to a camera wired with three lines, and DTR left off
// silences boards on USB CDC, so no handshake, and DTR and RTS on, as serial libraries open a
// port by default.
DCB MakeLine(const DCB& current, std::uint32_t nRate);

// Sets the device's line at nRate (MakeLine, from current, what the device had) and checks that
// the device runs at it. A driver that refuses the whole line set (ERROR_INVALID_PARAMETER,
// ERROR_NOT_SUPPORTED, ERROR_GEN_FAILURE, ERROR_INVALID_FUNCTION) gets the rate and 8N1 alone
// (MakeBareLine). When it refuses those too, it is asked what it refuses: the rate is blamed, and
// the opening fails saying so, only when the driver takes its own settings and refuses them with
// the rate alone changed, or runs at another rate. A driver that refuses even its own settings
// (some virtual ports take none) is left as it is: the value is then the line the user reads
// about it, which is also what it is when the rate was taken but not 8N1; empty when the line is
// set as asked. strName is the port as the user reads it ("COM5").
OutcomeOf<std::string> Apply(ICommState& device, const std::string& strName, const DCB& current,
                             std::uint32_t nRate);

// Puts back saved, the settings the device had before Apply, as the port closes. Nothing can be
// done about a refusal then: a device that has gone away refuses every call.
void Restore(HANDLE hDevice, const DCB& saved);

}  // namespace LineSettings
