// The machine's serial ports, each with a port number that keeps its meaning.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct SerialPortEntry {
    std::int32_t nPort = 0;  // 1 to 1024, or 0 for a name that carries no port number
    std::string strName;     // the port's name as the system gives it
    std::string strDevice;   // the path CnComm opens

    // The text of the window's port list.
    std::string EntryText() const;
};

// Where the ports come from, how they are numbered and what an entry reads like is each
// platform's own policy; its SerialPortList.cpp says. Thread-safe.
class CSerialPortList {
public:
    // strSource names where the platform looks for its ports; empty means the machine's own.
    explicit CSerialPortList(std::string strSource = {});

    // The list that the window shows and that CnComm resolves port numbers through.
    static CSerialPortList& Instance();

    // Reads the ports present now. Returns false with *pError set to the cause when the list
    // cannot be read, and the list then keeps what it had; or when the platform counts the
    // list as missing (Linux: no serial device at all), and the list is then empty.
    bool Scan(std::string* pError = nullptr);

    // The ports found by the last scan.
    std::vector<SerialPortEntry> GetPresent() const;

    // Scans, then gives the window's port list entries of the ports present; false as Scan.
    bool ScanEntryTexts(std::vector<std::string>* pEntries, std::string* pError);

    // The device path that port number nPort opens, if there is one.
    std::optional<std::string> FindDevice(std::int32_t nPort) const;

private:
    std::string m_strSource;
    mutable std::mutex m_mutex;
    std::vector<SerialPortEntry> m_known;    // every port ever numbered
    std::vector<SerialPortEntry> m_present;  // the ports of the last scan
};
