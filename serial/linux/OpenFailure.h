// The second line of the box that says a port would not open: the device and the cause in plain
// words, with what to do for the causes users meet most.
#pragma once

#include <string>

#include "serial/linux/PortHolder.h"

namespace OpenFailure {

// From the error of the failed call: permission, a device that is not there, or the system's
// text.
std::string FromErrno(const std::string& strDevice, int nErrno);

// Another program has the port.
std::string InUse(const std::string& strDevice, const PortHolder& holder);

}  // namespace OpenFailure
