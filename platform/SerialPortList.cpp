// The platform-neutral half of the serial port list; scanning is each platform's own.
#include "platform/SerialPortList.h"

std::vector<SerialPortEntry> CSerialPortList::GetPresent() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_present;
}

bool CSerialPortList::ScanEntryTexts(std::vector<std::string>* pEntries, std::string* pError) {
    if (!Scan(pError)) {
        return false;
    }
    for (const SerialPortEntry& entry : GetPresent()) {
        pEntries->push_back(entry.EntryText());
    }
    return true;
}
