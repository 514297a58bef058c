// Where a serial port's reader thread announces received bytes: set by the window thread, read
// by the reader. It carries out CWakeRule's announcements for one port.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "serial/IPortNotify.h"
#include "serial/WakeRule.h"

class CNotifyTarget {
public:
    // Any thread; nullptr: nothing is posted.
    void Set(IPortNotify* pNotify) { m_pNotify.store(pNotify); }

    // Any thread: see CWakeRule::CAnnouncer::SetUrgentPair.
    void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) {
        m_announcer.SetUrgentPair(nFirst, nSecond);
    }

    // Reader thread, after appending: announces the bytes now or holds them back.
    void Received(std::int32_t nPort, const std::uint8_t* pData, std::size_t nCount) {
        const auto now = CWakeRule::Clock::now();
        if (m_announcer.OnBytes(pData, nCount, now)) {
            Announce(nPort, now);
        }
    }
    // Reader thread: how long it may wait before held-back bytes are due; nothing when none are.
    std::optional<std::chrono::milliseconds> WaitLimit() const {
        return CWakeRule::WaitLimit(m_announcer.Due(), CWakeRule::Clock::now());
    }
    // Reader thread: announces held-back bytes, if any.
    void Flush(std::int32_t nPort) {
        if (m_announcer.Due()) {
            Announce(nPort, CWakeRule::Clock::now());
        }
    }
    // Reader thread, when it stops on a failure: always posts, so the window hears of it.
    void PostFailure(std::int32_t nPort) {
        m_announcer.TakePostTurn();
        if (IPortNotify* pTarget = m_pNotify.load()) {
            pTarget->PostPortReceive(nPort);
        }
    }

    // Window thread, before it counts the queued bytes: bytes appended from now on bring a new
    // notification.
    void Rearm() { m_announcer.Rearm(); }
    // Window thread, when a drain left bytes: asks for one more drain, unless a notification is
    // posted already.
    void DrainAgain(std::int32_t nPort) {
        IPortNotify* pTarget = m_pNotify.load();
        if (pTarget != nullptr && m_announcer.TakePostTurn()) {
            pTarget->PostDrainAgain(nPort);
        }
    }

private:
    void Announce(std::int32_t nPort, CWakeRule::Clock::time_point now) {
        m_announcer.Announced(now);
        IPortNotify* pTarget = m_pNotify.load();
        if (pTarget != nullptr && m_announcer.TakePostTurn()) {
            pTarget->PostPortReceive(nPort);
        }
    }

    std::atomic<IPortNotify*> m_pNotify{nullptr};
    CWakeRule::CAnnouncer m_announcer;
};
