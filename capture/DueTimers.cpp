/*
 * Finds and takes due timers by scanning one optional due time per ECaptureTimer, where an empty
 * slot is a stopped timer.
 */
#include "capture/DueTimers.h"

std::optional<CDueTimers::Clock::time_point> CDueTimers::Earliest() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& due : m_due) {
        if (due && (!earliest || *due < *earliest)) {
            earliest = due;
        }
    }
    return earliest;
}

std::optional<ECaptureTimer> CDueTimers::TakeDue(Clock::time_point now) {
    std::optional<std::size_t> first;
    for (std::size_t n = 0; n < CAPTURE_TIMER_COUNT; ++n) {
        // The strict comparison keeps the lower index when two due times are equal.
        if (m_due[n] && *m_due[n] <= now && (!first || *m_due[n] < *m_due[*first])) {
            first = n;
        }
    }
    if (!first) {
        return std::nullopt;
    }
    m_due[*first].reset();
    return static_cast<ECaptureTimer>(*first);
}
