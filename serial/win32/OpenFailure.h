// The second line of the box that says a port would not open, on Windows: the port and the
// cause in plain words.
#pragma once

#include <windows.h>

#include <string>

namespace OpenFailure {

// strName is the port ("COM5"), nError what the failed call left in GetLastError. A far end
// that did not answer (a Bluetooth camera switched off or out of range: the open waits and
// then fails with a timeout) says so and what to check, with the system's own words after it.
std::string FromError(const std::string& strName, DWORD nError);

// This program's last closing of the port outlasted its bound and still holds the device.
std::string StillGivingUp(const std::string& strName);

}  // namespace OpenFailure
