// The machine's serial ports as the window lists them.
#pragma once

#include <string>
#include <vector>

#include "serial/SerialPortEntry.h"

// Abstract so that the window's tests can hand in ports of their own; CSerialPortList is the
// real one. Window thread.
class IPortList {
public:
    virtual ~IPortList() = default;

    // Reads the ports present now into *pEntries. False when the list cannot be read or the
    // system counts it as missing; *pError then says why, in a line for the user.
    virtual bool ReadPorts(std::vector<SerialPortEntry>* pEntries, std::string* pError) = 0;
};
