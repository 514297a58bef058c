// A pseudo-terminal reached through a serial port list over a temporary root, so CnComm opens
// its slave as port 1 ("ttyUSB0" -> /dev/pts/N).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "serial/CnComm.h"
#include "serial/SerialPortList.h"
#include "support/RecordingNotify.h"
#include "support/linux/DeviceRoot.h"
#include "support/linux/PtyLine.h"

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Writes everything to the master, failing the test on an error.
    void WriteMaster(const std::vector<std::uint8_t>& data);
    // Reads from the master until nCount bytes came or the time is up.
    std::vector<std::uint8_t> ReadMaster(std::size_t nCount, std::chrono::milliseconds limit) {
        return m_line.Read(nCount, limit);
    }
    void CloseMaster() { m_line.CloseMaster(); }
    // Opens port as port 1 with notify as its target, and has the camera send 1, 2, 3: returns
    // once they were announced and the reader waits again.
    void OpenWithThreeBytesAnnounced(CnComm& port, CRecordingNotify& notify);

    // The slave stays open here too, to look at the line settings.
    CPtyLine m_line{ESlave::Kept};
    const int m_nSlave = m_line.SlaveFd();
    CDeviceRoot m_root;
    std::unique_ptr<CSerialPortList> m_pList;
};
