// Two COM ports of the Wine prefix that serial-link.sh joins back to back: CnComm opens one,
// the test plays the camera on the other. The Windows line of CnCommContract, and the fixture
// of the Windows-only port tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PeerPort.h"
#include "base/Outcome.h"
#include "serial/SerialPortEntry.h"
#include "serial/SerialPortList.h"
#include "support/TestFrames.h"

// What the line is and can do is CnCommContract's to say.
class CComLinkLine {
public:
    static constexpr std::string_view SECOND_OPEN_LET_THROUGH =
        "Wine lets a second open of a pseudo-terminal port through despite share mode 0, which "
        "Windows does not";
    static constexpr std::string_view EVERY_RATE_TAKEN = {};
    // Wine's driver takes only the rates that have a termios constant, so 250000 is refused as a
    // real driver refuses a rate it cannot make.
    static constexpr std::uint32_t REFUSED_RATE = 250000;
    static constexpr std::string_view GONE_WORDS = "switched off";
    static constexpr std::size_t BURST_BYTES = 1u << 20;
    // Wine takes its server's turns for every call of a close.
    static constexpr std::chrono::milliseconds CLOSE_LIMIT{2000};
    static constexpr double IDLE_CPU_SECONDS = 0.3;

    static std::vector<std::uint32_t> Rates() {
        return {9600, 57600, 230400, 921600, 1000000, 3000000};
    }

    // Skips the test when it does not run on the link.
    void SetUp();

    SerialPortEntry Port() const { return Entry(m_nPort); }
    std::string Device() const { return "COM" + std::to_string(m_nPort); }
    SerialPortEntry AbsentPort() const { return Entry(200); }  // the prefix has no COM200
    Outcome AbsentPortFailure() const;

    bool Send(const Bytes& data) { return m_peer.WriteAll(data); }
    Bytes Receive(std::size_t nCount, std::chrono::milliseconds limit) {
        return m_peer.Read(nCount, limit);
    }
    // Ends the link: both ends hang up, as when an adapter is pulled.
    bool GoAway() { return CutLink(); }
    // Read through a second handle of the port (Wine lets it through), from the terminal's own
    // settings.
    std::uint32_t LineRate() const;
    std::size_t WaitingOnLine() const;

protected:
    // The port under test, opened as another program would; closed again by the caller.
    HANDLE OpenSecondHandle() const;

    // The entry of COM<nPort>, as the port list makes it.
    static SerialPortEntry Entry(std::int32_t nPort) {
        const std::string strName = "COM" + std::to_string(nPort);
        return {nPort, strName, "\\\\.\\" + strName, strName};
    }

    std::int32_t m_nPort = 0;
    CPeerPort m_peer;
};

class LinkTest : public testing::Test, public CComLinkLine {
protected:
    void SetUp() override { CComLinkLine::SetUp(); }
};
