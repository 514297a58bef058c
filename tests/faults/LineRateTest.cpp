// The rate picked in the window reaches the real terminal, as the terminal itself reports it.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "FaultFixture.h"
#include "capture/CameraProtocol.h"
#include "capture/FrameAssembler.h"

namespace {

std::uint32_t TerminalRate(int nFd) {
    termios2 t{};
    EXPECT_EQ(::ioctl(nFd, TCGETS2, &t), 0);
    return t.c_ospeed;
}

// 921600 is the eighth of the window menu's rates.
constexpr std::uint32_t RATE_921600 = 7;

TEST_F(FaultTest, TheRatePickedInTheWindowMenuIsTheTerminalsFromTheNextOpen) {
    EXPECT_EQ(TerminalRate(m_pLine->MasterFd()), 115200u);
    m_pDlg->OnMessage(EDialogMessage::RatePicked, RATE_921600);
    EXPECT_EQ(TerminalRate(m_pLine->MasterFd()), 115200u) << "the open port is left as it is";
    Click(EDialogMessage::ClickedOpen);  // closes
    Click(EDialogMessage::ClickedOpen);
    ASSERT_TRUE(PumpUntil([&] { return m_pController->IsOpen(); }, std::chrono::seconds(10)));
    EXPECT_EQ(TerminalRate(m_pLine->MasterFd()), 921600u);
    EXPECT_EQ((m_settings.m_values[{CPortRates::SETTINGS_GROUP, "ttyUSB0"}]), "921600");

    Click(EDialogMessage::ClickedSnapshot);
    EXPECT_EQ(m_pLine->Read(1, std::chrono::seconds(5)), Bytes{CMD_CAPTURE})
        << "the request goes out";
    EXPECT_TRUE(m_host.GetBoxes().empty());
}

}  // namespace
