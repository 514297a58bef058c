// The machine's serial ports, each with a port number that keeps its meaning.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct SerialPortEntry {
    std::int32_t nPort = 0;  // 1 to 1024
    std::string strName;     // device name, "rfcomm0"
    std::string strDevice;   // path to open, "/dev/rfcomm0"

    // The text of the window's port list: "COM3 (rfcomm0)".
    std::string EntryText() const;
};

// Numbers are handed out from 1 in a fixed order on the first scan; a later scan keeps every
// number it has given and gives new devices new numbers, so a number never comes to mean
// another device. Thread-safe.
class CSerialPortList {
public:
    // strRoot is the file system root that holds dev/ and sys/ ("/" on a real machine).
    explicit CSerialPortList(std::string strRoot = "/");

    // The list that the window shows and that CnComm resolves port numbers through.
    static CSerialPortList& Instance();

    // Scans the devices present now. Returns false with *pError set to the cause when the
    // device directory cannot be read; the list then keeps what it had.
    bool Scan(std::string* pError = nullptr);

    // The devices found by the last scan, in port number order.
    std::vector<SerialPortEntry> GetPresent() const;

    // The device path of nPort, if any scan has given that number.
    std::optional<std::string> FindDevice(std::int32_t nPort) const;

private:
    std::string m_strRoot;
    mutable std::mutex m_mutex;
    std::vector<SerialPortEntry> m_known;  // every device ever numbered
    std::vector<std::int32_t> m_present;   // numbers found by the last scan
};
