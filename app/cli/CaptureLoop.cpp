/*
 * Merges events posted from any thread with timers coming due, and hands them one at a time to the
 * thread that calls Next. Posts pass through a queue under m_mutex. The timers have no lock, so
 * starting and stopping them belongs to that same thread.
 */
#include "app/cli/CaptureLoop.h"

#include <algorithm>

void CCaptureLoop::Post(EEvent event, std::int32_t nPort) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back({event, nPort});
    }
    m_posted.notify_one();
}

void CCaptureLoop::PostPortReceive(std::int32_t nPort) {
    Post(EEvent::PortReceive, nPort);
}

void CCaptureLoop::PostPortOpened(std::int32_t nPort) {
    Post(EEvent::PortOpened, nPort);
}

void CCaptureLoop::StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) {
    m_timers.Start(timer, Clock::now() + delay);
}

void CCaptureLoop::StopTimer(ECaptureTimer timer) {
    m_timers.Stop(timer);
}

// Posted events come first, as a window's messages come before its timers.
std::optional<CCaptureLoop::Event> CCaptureLoop::Next(Clock::time_point until) {
    const std::optional<Clock::time_point> due = m_timers.Earliest();
    // With until 500 ms away and a timer due in 200 ms, the wait ends at 200 ms; a post at 120 ms
    // ends it sooner and leaves the timer for a later call.
    const Clock::time_point wake = due ? std::min(until, *due) : until;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_posted.wait_until(lock, wake, [this] { return !m_pending.empty(); });
    if (!m_pending.empty()) {
        const Event event = m_pending.front();
        m_pending.pop_front();
        return event;
    }
    lock.unlock();
    if (const std::optional<ECaptureTimer> timer = m_timers.TakeDue(Clock::now())) {
        return Event{EEvent::Timer, 0, *timer};
    }
    return std::nullopt;
}
