// When the window wakes for received bytes: image ends at once, other bytes once per tick, one
// notification at a time, drains behind the window's other work, the bar in step with drains.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "serial/WakeRule.h"

namespace {

using Clock = CWakeRule::Clock;
using EStep = CWakeRule::CProgressTakeOver::EStep;
using namespace std::chrono_literals;

// One step of a port's life, in order: bytes the reader appended, or the window beginning a
// drain. For bytes: whether they are announced now, and whether that announcement is posted.
struct AnnounceEvent {
    std::chrono::milliseconds at;
    std::vector<std::uint8_t> bytes;  // empty: the window begins a drain (re-arms)
    bool bAnnounced;
    bool bPosted;
};

TEST(WakeRuleTest, AnnouncementsFollowTheRule) {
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
    CWakeRule::CAnnouncer announcer;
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
TEST(WakeRuleTest, SteadyStreamIsAnnouncedOncePerTickAndNeverLater) {
    CWakeRule::CAnnouncer announcer;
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
            EXPECT_LE(*due - now, CWakeRule::TICK);
        }
    }
    EXPECT_EQ(nAnnounced, 1000ms / CWakeRule::TICK);
    ASSERT_TRUE(announcer.Due().has_value()) << "the last bytes were never announced";
    announcer.Announced(*announcer.Due());
    EXPECT_FALSE(announcer.Due().has_value());
}

TEST(WakeRuleTest, WithoutAnUrgentPairEveryReadIsAnnounced) {
    CWakeRule::CAnnouncer announcer;
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(announcer.OnBytes(bytes.data(), bytes.size(), now));
        announcer.Announced(now);
    }
}

TEST(WakeRuleTest, ReadersWaitUntilHeldBackBytesAreDue) {
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(CWakeRule::WaitLimit(std::nullopt, now), std::nullopt) << "nothing held back";
    EXPECT_EQ(CWakeRule::WaitLimit(now + 40ms, now), 40ms);
    EXPECT_EQ(CWakeRule::WaitLimit(now + 1500us, now), 2ms) << "rounded up, never early";
    EXPECT_EQ(CWakeRule::WaitLimit(now - 5ms, now), 0ms) << "overdue: no wait";
}

TEST(WakeRuleTest, ADrainWaitsForOtherWorkWhenItLeftBytesOrOneIsQueuedBehindThatWork) {
    const struct {
        bool bBytesLeft, bAnnouncedMeanwhile, bOtherWorkDue, bWaits;
    } cases[] = {
        {false, false, false, false},  // nothing more to do
        {false, false, true, false},   // input waits, but no bytes do
        {false, true, false, false},   // the reader's notification may run at once
        {false, true, true, true},     // ... unless input or painting is due
        {true, false, false, true},    // the drain ran out of time: the window goes first
        {true, true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            CWakeRule::DrainWaitsForOtherWork(c.bBytesLeft, c.bAnnouncedMeanwhile, c.bOtherWorkDue),
            c.bWaits)
            << c.bBytesLeft << c.bAnnouncedMeanwhile << c.bOtherWorkDue;
    }
}

// One change of position at a time after the start; "took over" marks the bar doing so then.
struct ProgressEvent {
    Clock::duration at;
    bool bTookOver;  // the host carried out what was arranged, at this time
    EStep expected;  // what a change at this time asks for (None for a take-over event)
    std::chrono::milliseconds delay;
};

TEST(WakeRuleTest, BarTakesOverWithDrainsATickApartAndCatchesUpOnlyWhenChangesStop) {
    const std::vector<ProgressEvent> events = {
        {0ms, false, EStep::TakeOverAfterDrain, 0ms},   // the first change ever
        {0ms, false, EStep::None, 0ms},                 // more of the same drain: arranged
        {1ms, true, EStep::None, 0ms},                  // the drain is over: taken over
        {40ms, false, EStep::CatchUp, 81ms},            // an image's end, out of step
        {41ms, false, EStep::None, 0ms},                // the catch-up is arranged
        {92ms, false, EStep::TakeOverAfterDrain, 0ms},  // the next tick's drain, a little early
        {92ms, true, EStep::None, 0ms},
        {150ms, false, EStep::CatchUp, 62ms},            // the last change of all
        {212ms, true, EStep::None, 0ms},                 // the catch-up shows it
        {400ms, false, EStep::TakeOverAfterDrain, 0ms},  // after a quiet line
    };
    CWakeRule::CProgressTakeOver takeOver;
    const Clock::time_point start = Clock::now();
    for (const ProgressEvent& e : events) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(e.at).count();
        if (e.bTookOver) {
            takeOver.TookOver(start + e.at);
            continue;
        }
        const CWakeRule::CProgressTakeOver::Step step = takeOver.Changed(start + e.at);
        EXPECT_EQ(step.step, e.expected) << "change at " << at << " ms";
        EXPECT_EQ(step.delay, e.delay) << "change at " << at << " ms";
    }
}

// A steady stream of changes: no take-over comes sooner than a tick less the slack after the
// last one, and none later than the catch-up's bound.
TEST(WakeRuleTest, AStreamOfChangesIsTakenOverAboutOncePerTick) {
    CWakeRule::CProgressTakeOver takeOver;
    const Clock::time_point start = Clock::now();
    std::vector<Clock::duration> takeOvers;
    std::optional<Clock::time_point> due;
    for (auto t = 0ms; t < 2000ms; t += 1ms) {
        const Clock::time_point now = start + t;
        if (due && now >= *due) {
            takeOver.TookOver(now);
            takeOvers.push_back(t);
            due.reset();
        }
        const CWakeRule::CProgressTakeOver::Step step = takeOver.Changed(now);
        if (step.step != EStep::None) {
            const Clock::time_point when = now + step.delay;
            due = due ? std::min(*due, when) : when;
        }
    }
    ASSERT_GE(takeOvers.size(), 15u);
    for (std::size_t i = 1; i < takeOvers.size(); ++i) {
        const auto gap = takeOvers[i] - takeOvers[i - 1];
        EXPECT_GE(gap, CWakeRule::TICK - CWakeRule::SLACK) << "take-over " << i;
        EXPECT_LE(gap, CWakeRule::TICK + 2 * CWakeRule::SLACK) << "take-over " << i;
    }
}

}  // namespace
