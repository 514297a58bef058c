// A pseudo-terminal reached through a serial port list over a temporary root, so CnComm opens
// its slave as port 1 ("ttyUSB0" -> /dev/pts/N).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SerialPortList.h"

// A temporary directory, removed with everything in it.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes everything to the master, failing the test on an error.
    void WriteMaster(const std::vector<std::uint8_t>& data);
    // Reads from the master until nCount bytes came or the time is up.
    std::vector<std::uint8_t> ReadMaster(std::size_t nCount, std::chrono::milliseconds limit);
    void CloseMaster();

    int m_nMaster = -1;
    int m_nSlave = -1;  // kept open by the test, to look at the line settings
    std::string m_strSlavePath;
    std::unique_ptr<CTempDir> m_pRoot;
    std::unique_ptr<CSerialPortList> m_pList;
};
