// When the progress bar takes a recorded position over: with the drain that made it when a tick
// has passed, otherwise by a catch-up only when no later drain comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "serial/ProgressPacer.h"

namespace {

using Clock = CProgressPacer::Clock;
using EStep = CProgressPacer::EStep;
using namespace std::chrono_literals;

// One change of position at a time after the start; "took over" marks the bar doing so then.
struct Event {
    Clock::duration at;
    bool bTookOver;  // the host carried out what was arranged, at this time
    EStep expected;  // what a change at this time asks for (None for a take-over event)
    std::chrono::milliseconds delay;
};

TEST(ProgressPacerTest, TakesOverWithDrainsATickApartAndCatchesUpOnlyWhenChangesStop) {
    const std::vector<Event> events = {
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
    CProgressPacer pacer;
    const Clock::time_point start = Clock::now();
    for (const Event& e : events) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(e.at).count();
        if (e.bTookOver) {
            pacer.TookOver(start + e.at);
            continue;
        }
        const CProgressPacer::Step step = pacer.Changed(start + e.at);
        EXPECT_EQ(step.step, e.expected) << "change at " << at << " ms";
        EXPECT_EQ(step.delay, e.delay) << "change at " << at << " ms";
    }
}

// A steady stream of changes: no take-over comes sooner than a tick less the slack after the
// last one, and none later than the catch-up's bound.
TEST(ProgressPacerTest, AStreamOfChangesIsTakenOverAboutOncePerTick) {
    CProgressPacer pacer;
    const Clock::time_point start = Clock::now();
    std::vector<Clock::duration> takeOvers;
    std::optional<Clock::time_point> due;
    for (auto t = 0ms; t < 2000ms; t += 1ms) {
        const Clock::time_point now = start + t;
        if (due && now >= *due) {
            pacer.TookOver(now);
            takeOvers.push_back(t);
            due.reset();
        }
        const CProgressPacer::Step step = pacer.Changed(now);
        if (step.step != EStep::None) {
            const Clock::time_point when = now + step.delay;
            due = due ? std::min(*due, when) : when;
        }
    }
    ASSERT_GE(takeOvers.size(), 15u);
    for (std::size_t i = 1; i < takeOvers.size(); ++i) {
        const auto gap = takeOvers[i] - takeOvers[i - 1];
        EXPECT_GE(gap, CProgressPacer::TICK - CProgressPacer::SLACK) << "take-over " << i;
        EXPECT_LE(gap, CProgressPacer::TICK + 2 * CProgressPacer::SLACK) << "take-over " << i;
    }
}

}  // namespace
