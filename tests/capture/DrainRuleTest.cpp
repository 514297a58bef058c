// When the front end's thread drains and yields: drains behind its other work, the bar in step
// with drains.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "capture/DrainRule.h"

namespace {

using Clock = CDrainRule::Clock;
using EStep = CDrainRule::CProgressPacing::EStep;
using namespace std::chrono_literals;

TEST(DrainRuleTest, ADrainWaitsForOtherWorkWhenItLeftBytesOrOneIsQueuedBehindThatWork) {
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
            CDrainRule::WaitsForOtherWork(c.bBytesLeft, c.bAnnouncedMeanwhile, c.bOtherWorkDue),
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

TEST(DrainRuleTest, BarTakesOverWithDrainsATickApartAndCatchesUpOnlyWhenChangesStop) {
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
    CDrainRule::CProgressPacing takeOver;
    const Clock::time_point start = Clock::now();
    for (const ProgressEvent& e : events) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(e.at).count();
        if (e.bTookOver) {
            takeOver.TookOver(start + e.at);
            continue;
        }
        const CDrainRule::CProgressPacing::Step step = takeOver.Changed(start + e.at);
        EXPECT_EQ(step.step, e.expected) << "change at " << at << " ms";
        EXPECT_EQ(step.delay, e.delay) << "change at " << at << " ms";
    }
}

// A steady stream of changes: no take-over comes sooner than a tick less the slack after the
// last one, and none later than the catch-up's bound.
TEST(DrainRuleTest, AStreamOfChangesIsTakenOverAboutOncePerTick) {
    CDrainRule::CProgressPacing takeOver;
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
        const CDrainRule::CProgressPacing::Step step = takeOver.Changed(now);
        if (step.step != EStep::None) {
            const Clock::time_point when = now + step.delay;
            due = due ? std::min(*due, when) : when;
        }
    }
    ASSERT_GE(takeOvers.size(), 15u);
    for (std::size_t i = 1; i < takeOvers.size(); ++i) {
        const auto gap = takeOvers[i] - takeOvers[i - 1];
        EXPECT_GE(gap, CDrainRule::TICK - CDrainRule::SLACK) << "take-over " << i;
        EXPECT_LE(gap, CDrainRule::TICK + 2 * CDrainRule::SLACK) << "take-over " << i;
    }
}

}  // namespace
