// The line rate CnComm sets, as the terminal itself reports it. The kernel's termios2 is read
// here directly, not through the port's own code.
#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <vector>

#include "PtyFixture.h"
#include "serial/CnComm.h"
#include "support/OutcomeAssert.h"

namespace {

struct TerminalSpeed {
    std::uint32_t nOutput = 0;
    std::uint32_t nInput = 0;
};

TerminalSpeed ReadSpeed(int nFd) {
    termios2 t{};
    EXPECT_EQ(::ioctl(nFd, TCGETS2, &t), 0);
    return {t.c_ospeed, t.c_ispeed};
}

}  // namespace

TEST_F(PtyTest, OpensAt115200UntilARateIsChosen) {
    CnComm port(*m_pList);
    ASSERT_TRUE(Succeeded(port.Open(1)));
    EXPECT_EQ(ReadSpeed(m_nSlave).nOutput, 115200u);
    EXPECT_EQ(ReadSpeed(m_nSlave).nInput, 115200u);
}

// Rates with a termios constant, and 250000, which has none and goes through termios2. Both
// directions, both openings (at once and off the window thread), and the bytes still pass.
TEST_F(PtyTest, TheTerminalRunsAtTheChosenRate) {
    for (const std::uint32_t nRate :
         {9600u, 57600u, 230400u, 250000u, 921600u, 1000000u, 3000000u}) {
        SCOPED_TRACE(nRate);
        CnComm port(*m_pList);
        port.SetLineRate(nRate);
        ASSERT_TRUE(Succeeded(port.Open(1)));
        const TerminalSpeed speed = ReadSpeed(m_nSlave);
        EXPECT_EQ(speed.nOutput, nRate);
        EXPECT_EQ(speed.nInput, nRate);
        const std::uint8_t request[] = {0x11, 0x13, 0x00};
        ASSERT_EQ(port.Write(request, 3), 3);
        EXPECT_EQ(ReadMaster(3, std::chrono::seconds(2)),
                  std::vector<std::uint8_t>(request, request + 3));
        port.Close();
    }
}

TEST_F(PtyTest, AnOpeningOffTheWindowThreadTakesTheRateOfItsStart) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    port.SetNotify(&notify);
    port.SetLineRate(250000);
    port.BeginOpen(1);
    port.SetLineRate(9600);  // for the next opening
    ASSERT_TRUE(notify.WaitForOpened(1, std::chrono::seconds(5)));
    ASSERT_TRUE(Succeeded(port.FinishOpen().why));
    EXPECT_EQ(ReadSpeed(m_nSlave).nOutput, 250000u);
}
