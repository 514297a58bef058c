// When a port's reader announces received bytes: image ends at once, other bytes once per tick,
// one notification at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "serial/ReceiveAnnouncer.h"

namespace {

using Clock = CReceiveAnnouncer::Clock;
using namespace std::chrono_literals;

// One step of a port's life, in order: bytes the reader appended, or the window beginning a
// drain. For bytes: whether they are announced now, and whether that announcement is posted.
struct AnnounceEvent {
    std::chrono::milliseconds at;
    std::vector<std::uint8_t> bytes;  // empty: the window begins a drain (re-arms)
    bool bAnnounced;
    bool bPosted;
};

TEST(ReceiveAnnouncerTest, AnnouncementsFollowTheRule) {
    const std::vector<AnnounceEvent> events = {
        {0ms, {0x01, 0x02}, true, true},               // the first bytes ever
        {1ms, {0x03}, false, false},                   // held back for the tick
        {2ms, {0x04, 0xFF, 0xD9, 0x05}, true, false},  // an image's end, but one is posted
        {3ms, {}, false, false},                       // the window begins to take bytes
        {4ms, {0x06, 0xFF}, false, false},             // held back
        {5ms, {0xD9}, true, true},                     // an end marker split across two reads
        {6ms, {0xFF, 0xFF, 0xD8}, false, false},       // a start marker is not urgent
        {7ms, {}, false, false},
        {106ms, {0x07}, true, true},  // a tick after the last announcement
    };
    CReceiveAnnouncer announcer;
    announcer.SetUrgentPair(0xFF, 0xD9);
    const Clock::time_point start = Clock::now();
    for (const AnnounceEvent& e : events) {
        const Clock::time_point now = start + e.at;
        if (e.bytes.empty()) {
            announcer.Rearm();
            continue;
        }
        const bool bAnnounced = announcer.OnBytes(e.bytes.data(), e.bytes.size(), now);
        EXPECT_EQ(bAnnounced, e.bAnnounced) << "bytes at " << e.at.count() << " ms";
        bool bPosted = false;
        if (bAnnounced) {
            announcer.Announced(now);
            bPosted = announcer.TakePostTurn();
        }
        EXPECT_EQ(bPosted, e.bPosted) << "bytes at " << e.at.count() << " ms";
    }
    EXPECT_FALSE(announcer.OnBytes(nullptr, 0, start + 200ms)) << "nothing to announce";
}

// A steady stream without an end marker: one announcement per tick, and held-back bytes are
// due a tick after the last announcement, so the window never waits longer.
TEST(ReceiveAnnouncerTest, SteadyStreamIsAnnouncedOncePerTickAndNeverLater) {
    CReceiveAnnouncer announcer;
    announcer.SetUrgentPair(0xFF, 0xD9);
    const Clock::time_point start = Clock::now();
    const std::vector<std::uint8_t> bytes = {0x11, 0x22};
    int nAnnounced = 0;
    for (auto t = 0ms; t < 1000ms; t += 2ms) {
        const Clock::time_point now = start + t;
        if (announcer.OnBytes(bytes.data(), bytes.size(), now)) {
            announcer.Announced(now);
            ++nAnnounced;
        }
        const auto due = announcer.Due();
        if (due) {
            EXPECT_LE(*due - now, CReceiveAnnouncer::TICK);
        }
    }
    EXPECT_EQ(nAnnounced, 1000ms / CReceiveAnnouncer::TICK);
    ASSERT_TRUE(announcer.Due().has_value()) << "the last bytes were never announced";
    announcer.Announced(*announcer.Due());
    EXPECT_FALSE(announcer.Due().has_value());
}

TEST(ReceiveAnnouncerTest, WithoutAnUrgentPairEveryReadIsAnnounced) {
    CReceiveAnnouncer announcer;
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(announcer.OnBytes(bytes.data(), bytes.size(), now));
        announcer.Announced(now);
    }
}

TEST(ReceiveAnnouncerTest, ReadersWaitUntilHeldBackBytesAreDue) {
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(CReceiveAnnouncer::WaitLimit(std::nullopt, now), std::nullopt) << "nothing held back";
    EXPECT_EQ(CReceiveAnnouncer::WaitLimit(now + 40ms, now), 40ms);
    EXPECT_EQ(CReceiveAnnouncer::WaitLimit(now + 1500us, now), 2ms) << "rounded up, never early";
    EXPECT_EQ(CReceiveAnnouncer::WaitLimit(now - 5ms, now), 0ms) << "overdue: no wait";
}

}  // namespace
