// The COM ports Windows' device set knows, with what it says of each: the source of the words
// the port list shows after a port's name. Windows only; any thread.
#pragma once

#include <string>
#include <vector>

#include "base/Outcome.h"

namespace DeviceSetPorts {

struct DevicePort {
    std::string strName;         // the device's "PortName", "COM5"
    std::string strDescription;  // PortDescription's words for it; may be empty
};

// The present devices of the Ports class and those that offer the COM port interface, each port
// name once, in the device set's order; devices that name no COM port (printer ports, a device
// without its key) are left out, and the registry's list still gives their ports. A fact a device
// lacks (a friendly name, a maker) leaves it out of the words. Fails only when the device set
// itself cannot be read, with the call that failed and the system's text.
OutcomeOf<std::vector<DevicePort>> Read();

}  // namespace DeviceSetPorts
