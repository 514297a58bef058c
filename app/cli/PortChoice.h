// Which serial port moravik-capture opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serial/SerialPortEntry.h"

namespace PortChoice {

// The entries as the viewer's list shows them: sorted as text, ignoring case.
std::vector<SerialPortEntry> Sorted(std::vector<SerialPortEntry> entries);

// The entry strPort names: an entry's text or its "COM<n>" name, its device by any path, or the
// system's name of the device ("ttyUSB0"); on Windows "\\.\COM12" names COM12. Case does not
// matter. Nothing when none matches.
std::optional<SerialPortEntry> Find(const std::vector<SerialPortEntry>& entries,
                                    const std::string& strPort);

}  // namespace PortChoice
