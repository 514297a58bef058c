// The platform-neutral half of the serial port list; scanning is each platform's own.
#include "serial/SerialPortList.h"

std::vector<SerialPortEntry> CSerialPortList::GetPresent() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_present;
}

Outcome CSerialPortList::ReadPorts(std::vector<SerialPortEntry>* pEntries) {
    Outcome scanned = Scan();
    if (scanned) {
        *pEntries = GetPresent();
    }
    return scanned;
}
