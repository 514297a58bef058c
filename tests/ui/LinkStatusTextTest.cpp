#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "ui/LinkStatusText.h"

namespace {

using namespace std::chrono_literals;

LinkStatus Status(ELinkState state, bool bVideo = false, bool bSilent = false,
                  std::uint32_t nDamaged = 0) {
    LinkStatus status;
    status.nDamagedImages = nDamaged;
    status.state = state;
    status.strPort = "COM7";
    status.bVideo = bVideo;
    status.bCameraSilent = bSilent;
    status.rates = {2.94, 31490.0};
    return status;
}

LinkStatus WithLineNote(LinkStatus status) {
    status.strLineNote = "COM7: the line could not be set";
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
        // A driver that would not take the line settings, opened all the same.
        {WithLineNote(Status(ELinkState::Open)), "COM7 open, line not set"},
        {WithLineNote(Status(ELinkState::Open, true, false, 3)),
         "COM7: 2.9 images/s, 31 kB/s, line not set, 3 damaged"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowTitle(c.status), c.strTitle);
    }
}

// The viewers come last, after a recording's length, and the share shows with none as well.
TEST(LinkStatusTextTest, ASharedCameraCountsItsViewersLast) {
    const struct {
        ELinkState state;
        bool bRecording;
        int nViewers;
        std::string strTitle;
    } cases[] = {
        {ELinkState::Closed, false, 0, "Moravik_BT | shared: 0 viewers"},
        {ELinkState::Open, false, 1, "COM7 open | shared: 1 viewer"},
        {ELinkState::Open, true, 2, "COM7 open, rec 1:05 | shared: 2 viewers"},
    };
    for (const auto& c : cases) {
        LinkStatus status = Status(c.state);
        status.nViewers = c.nViewers;
        if (c.bRecording) {
            status.recording = 65s;
        }
        EXPECT_EQ(WindowTitle(status), c.strTitle);
    }
}

// A time of day in the zone the test runs in, on a day without a change of clocks.
std::chrono::system_clock::time_point LocalTime(int nHour, int nMinute, int nSecond) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 15;
    local.tm_hour = nHour;
    local.tm_min = nMinute;
    local.tm_sec = nSecond;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The clock the user reads: hours, minutes and seconds, two digits each.
TEST(LinkStatusTextTest, LostLinkNamesTheTimeOfTheNextAttempt) {
    const struct {
        std::chrono::system_clock::time_point when;
        std::string strTitle;
    } cases[] = {
        {LocalTime(14, 5, 9), "COM7 lost, retry at 14:05:09"},
        {LocalTime(0, 0, 0), "COM7 lost, retry at 00:00:00"},
        {LocalTime(23, 59, 59), "COM7 lost, retry at 23:59:59"},
    };
    for (const auto& c : cases) {
        LinkStatus status = Status(ELinkState::Lost);
        status.nextAttempt = c.when;
        EXPECT_EQ(WindowTitle(status), c.strTitle);
    }
}

}  // namespace
