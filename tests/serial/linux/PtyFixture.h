// A pseudo-terminal reached through a serial port list over a temporary root, so CnComm opens
// its slave as the list's entry "COM1 (ttyUSB0)" (-> /dev/pts/N) while the test plays the camera on
// the master: the Linux line of CnCommContract, and the fixture of the Linux-only port tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Outcome.h"
#include "serial/SerialPortEntry.h"
#include "serial/SerialPortList.h"
#include "support/TestFrames.h"
#include "support/linux/DeviceRoot.h"
#include "support/linux/PtyLine.h"

// What the line is and can do is CnCommContract's to say.
class CPtyPortLine {
public:
    static constexpr std::string_view SECOND_OPEN_LET_THROUGH = {};
    static constexpr std::string_view EVERY_RATE_TAKEN =
        "a pseudo-terminal runs at whatever rate it is given";
    static constexpr std::uint32_t REFUSED_RATE = 0;
    static constexpr std::string_view GONE_WORDS = "hung up";
    static constexpr std::size_t BURST_BYTES = 10u << 20;
    // A close takes a few milliseconds; this is far above that even on a loaded machine.
    static constexpr std::chrono::milliseconds CLOSE_LIMIT{500};
    static constexpr double IDLE_CPU_SECONDS = 0.05;

    // With a termios constant, and 250000, which has none and goes through termios2.
    static std::vector<std::uint32_t> Rates() {
        return {9600, 57600, 230400, 250000, 921600, 1000000, 3000000};
    }

    void SetUp();

    SerialPortEntry Port() const { return m_port; }
    std::string Device() const { return m_root.PortLink(); }
    // The entry a second adapter would have, had it not been pulled.
    SerialPortEntry AbsentPort() const;
    Outcome AbsentPortFailure() const;

    bool Send(const Bytes& data) { return m_line.Write(data); }
    Bytes Receive(std::size_t nCount, std::chrono::milliseconds limit) {
        return m_line.Read(nCount, limit);
    }
    // The master closes: the slave hangs up, and what it had not read yet is gone.
    bool GoAway() {
        m_line.CloseMaster();
        return true;
    }
    // Read from the terminal's own settings (the kernel's termios2), not through the port's
    // code; both directions must run at it.
    std::uint32_t LineRate() const;
    std::size_t WaitingOnLine() const;

protected:
    // The slave stays open here too, to look at the line settings.
    CPtyLine m_line{ESlave::Kept};
    const int m_nSlave = m_line.SlaveFd();
    CDeviceRoot m_root;
    std::unique_ptr<CSerialPortList> m_pList;
    SerialPortEntry m_port;  // the list's entry of the line
};

class PtyTest : public ::testing::Test, public CPtyPortLine {
protected:
    void SetUp() override { CPtyPortLine::SetUp(); }
};
