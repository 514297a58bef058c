// The platform-neutral half of the serial port list; scanning is each platform's own.
#include "serial/SerialPortList.h"

std::vector<SerialPortEntry> CSerialPortList::GetPresent() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_present;
}

bool CSerialPortList::ReadPorts(std::vector<SerialPortEntry>* pEntries, std::string* pError) {
    if (!Scan(pError)) {
        return false;
    }
    *pEntries = GetPresent();
    return true;
}
