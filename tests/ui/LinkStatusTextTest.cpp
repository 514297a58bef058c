#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ui/LinkStatusText.h"

namespace {

using namespace std::chrono_literals;

LinkStatus Status(ELinkState state, bool bVideo = false, bool bSilent = false,
                  std::uint32_t nDamaged = 0) {
    LinkStatus status;
    status.nDamagedImages = nDamaged;
    status.state = state;
    status.nPort = 7;
    status.bVideo = bVideo;
    status.bCameraSilent = bSilent;
    status.rates = {2.94, 31490.0};
    return status;
}

TEST(LinkStatusTextTest, TitleSaysWhereTheLinkStands) {
    const struct {
        LinkStatus status;
        std::string strTitle;
    } cases[] = {
        {Status(ELinkState::Closed), "Moravik_BT"},
        {Status(ELinkState::Connecting), "connecting to COM7"},
        {Status(ELinkState::Open), "COM7 open"},
        {Status(ELinkState::Open, true), "COM7: 2.9 images/s, 31 kB/s"},
        {Status(ELinkState::Open, true, true), "COM7: camera not answering"},
        {Status(ELinkState::Open, false, true), "COM7: camera not answering"},  // a Snapshot
        {Status(ELinkState::Reconnecting, true), "COM7 lost, reconnecting"},
        // Images the line damaged, dropped, while the port is in use.
        {Status(ELinkState::Open, true, false, 3), "COM7: 2.9 images/s, 31 kB/s, 3 damaged"},
        {Status(ELinkState::Reconnecting, true, false, 1), "COM7 lost, reconnecting, 1 damaged"},
        {Status(ELinkState::Closed, false, false, 3), "Moravik_BT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowTitle(c.status), c.strTitle);
    }
}

TEST(LinkStatusTextTest, LostLinkNamesTheTimeOfTheNextAttempt) {
    LinkStatus status = Status(ELinkState::Lost);
    status.nextAttempt = std::chrono::system_clock::now();
    const std::string strClock = ClockText(status.nextAttempt);
    EXPECT_TRUE(std::regex_match(strClock, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << strClock;
    EXPECT_NE(ClockText(status.nextAttempt + 1s), strClock);
    EXPECT_EQ(WindowTitle(status), "COM7 lost, retry at " + strClock);
}

}  // namespace
