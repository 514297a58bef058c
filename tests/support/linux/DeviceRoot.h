// A stand-in for the machine's root as the serial port list reads it: a temporary directory
// with dev/, where a terminal linked as ttyUSB0 becomes port 1 without touching /dev.
#pragma once

#include <filesystem>
#include <string>

#include "support/TempDir.h"

class CDeviceRoot {
public:
    CDeviceRoot();

    // What the serial port list is given as its root.
    std::string Path() const { return m_dir.Path().string(); }
    // dev/ttyUSB0.
    std::string PortLink() const;
    // Points dev/ttyUSB0, and with it port 1, at the terminal, in place of any earlier one.
    void Link(const std::string& strTerminal) const;

private:
    CTempDir m_dir{"root"};
};
