// The machine's serial ports as the window lists them.
#pragma once

#include <vector>

#include "base/Outcome.h"
#include "serial/SerialPortEntry.h"

// Abstract so that the window's tests can hand in ports of their own; CSerialPortList is the
// real one. Window thread.
class IPortList {
public:
    virtual ~IPortList() = default;

    // Reads the ports present now into *pEntries. Fails when the list cannot be read or the
    // system counts it as missing, saying why in a line for the user (none when the system
    // gives no reason).
    virtual Outcome ReadPorts(std::vector<SerialPortEntry>* pEntries) = 0;
};
