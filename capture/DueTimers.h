// The pipeline's timers for a loop that has none of its own: the headless program's, and the
// tests' stand-in windows.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "capture/ICaptureThread.h"

// One due time per ECaptureTimer; starting one again replaces its due time. The owning loop's
// thread only.
class CDueTimers {
public:
    using Clock = std::chrono::steady_clock;

    void Start(ECaptureTimer timer, Clock::time_point due) { m_due.at(Index(timer)) = due; }
    void Stop(ECaptureTimer timer) { m_due.at(Index(timer)).reset(); }
    bool IsRunning(ECaptureTimer timer) const { return m_due.at(Index(timer)).has_value(); }
    // When the first running timer is due; nothing when none runs.
    std::optional<Clock::time_point> Earliest() const;
    // The timer due first at or before now, which is stopped as it is taken; of two due at the
    // same moment, the lower ECaptureTimer.
    std::optional<ECaptureTimer> TakeDue(Clock::time_point now);

private:
    static std::size_t Index(ECaptureTimer timer) { return static_cast<std::size_t>(timer); }

    std::array<std::optional<Clock::time_point>, CAPTURE_TIMER_COUNT> m_due;
};
