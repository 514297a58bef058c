// The machine's serial ports, each with a port number that keeps its meaning.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serial/IPortList.h"
#include "serial/SerialPortEntry.h"

// Where the ports come from, how they are numbered and what an entry reads like is each
// platform's own policy; its SerialPortList.cpp says. An entry carries its device, which CnComm
// opens as it is. Thread-safe.
class CSerialPortList : public IPortList {
public:
    // strSource names where the platform looks for its ports; empty means the machine's own.
    explicit CSerialPortList(std::string strSource = {});

    // Reads the ports present now. Fails with the cause when the list cannot be read, and the
    // list then keeps what it had; or when the platform counts the list as missing (Linux: no
    // serial device at all), and the list is then empty.
    Outcome Scan();

    // The ports found by the last scan.
    std::vector<SerialPortEntry> GetPresent() const;

    // Scans, then gives the ports present; fails as Scan.
    Outcome ReadPorts(std::vector<SerialPortEntry>* pEntries) override;

private:
    std::string m_strSource;
    mutable std::mutex m_mutex;
    std::vector<SerialPortEntry> m_known;    // every port ever numbered
    std::vector<SerialPortEntry> m_present;  // the ports of the last scan
};
