#include "app/cli/CaptureLoop.h"

#include <algorithm>

void CCaptureLoop::Post(EEvent event) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(event);
    }
    m_posted.notify_one();
}

void CCaptureLoop::PostPortReceive(std::int32_t) {
    Post(EEvent::PortReceive);
}

void CCaptureLoop::PostPortOpened(std::int32_t) {
    Post(EEvent::PortOpened);
}

void CCaptureLoop::StartStallTimer(std::int32_t nMs) {
    m_stallDue = Clock::now() + std::chrono::milliseconds(nMs);
}

void CCaptureLoop::StartReconnectTimer(std::int32_t nMs) {
    m_reconnectDue = Clock::now() + std::chrono::milliseconds(nMs);
}

std::optional<CCaptureLoop::EEvent> CCaptureLoop::TakeDueTimer(Clock::time_point now) {
    const bool bStallDue = m_stallDue && *m_stallDue <= now;
    const bool bReconnectDue = m_reconnectDue && *m_reconnectDue <= now;
    if (bStallDue && (!bReconnectDue || *m_stallDue <= *m_reconnectDue)) {
        m_stallDue.reset();
        return EEvent::StallTimer;
    }
    if (bReconnectDue) {
        m_reconnectDue.reset();
        return EEvent::ReconnectTimer;
    }
    return std::nullopt;
}

// Posted events come first, as a window's messages come before its timers.
std::optional<CCaptureLoop::EEvent> CCaptureLoop::Next(Clock::time_point until) {
    Clock::time_point wake = until;
    for (const auto& due : {m_stallDue, m_reconnectDue}) {
        if (due) {
            wake = std::min(wake, *due);
        }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_posted.wait_until(lock, wake, [this] { return !m_pending.empty(); });
    if (!m_pending.empty()) {
        const EEvent event = m_pending.front();
        m_pending.pop_front();
        return event;
    }
    lock.unlock();
    return TakeDueTimer(Clock::now());
}
