// Where a serial port's reader thread announces received bytes: set by the front end's thread,
// read by the reader. It carries out CReceiveAnnouncer's announcements for one port.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "serial/IPortNotify.h"
#include "serial/ReceiveAnnouncer.h"

class CNotifyTarget {
public:
    // Any thread; nullptr: nothing is posted.
    void Set(IPortNotify* pNotify) { m_pNotify.store(pNotify); }

    // Any thread: see CReceiveAnnouncer::SetUrgentPair.
    void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) {
        m_announcer.SetUrgentPair(nFirst, nSecond);
    }

    // Reader thread, after appending: announces the bytes now or holds them back.
    void Received(std::int32_t nPort, const std::uint8_t* pData, std::size_t nCount) {
        const auto now = CReceiveAnnouncer::Clock::now();
        if (m_announcer.OnBytes(pData, nCount, now)) {
            Announce(nPort, now);
        }
    }
    // Reader thread: how long it may wait before held-back bytes are due; nothing when none are.
    std::optional<std::chrono::milliseconds> WaitLimit() const {
        return CReceiveAnnouncer::WaitLimit(m_announcer.Due(), CReceiveAnnouncer::Clock::now());
    }
    // Reader thread: announces held-back bytes, if any.
    void Flush(std::int32_t nPort) {
        if (m_announcer.Due()) {
            Announce(nPort, CReceiveAnnouncer::Clock::now());
        }
    }
    // Reader thread, when it stops on a failure: always posts, so the window hears of it.
    void PostFailure(std::int32_t nPort) {
        m_announcer.TakePostTurn();
        if (IPortNotify* pTarget = m_pNotify.load()) {
            pTarget->PostPortReceive(nPort);
        }
    }

    // Front end's thread, before it counts the queued bytes: bytes appended from now on bring a
    // new notification.
    void Rearm() { m_announcer.Rearm(); }
    // Front end's thread, when it will drain again by itself: bytes appended until it begins
    // post nothing.
    void Hold() { m_announcer.TakePostTurn(); }
    // Any thread: whether a notification was posted since the front end began to take bytes.
    bool IsPosted() const { return m_announcer.IsPosted(); }

private:
    void Announce(std::int32_t nPort, CReceiveAnnouncer::Clock::time_point now) {
        m_announcer.Announced(now);
        IPortNotify* pTarget = m_pNotify.load();
        if (pTarget != nullptr && m_announcer.TakePostTurn()) {
            pTarget->PostPortReceive(nPort);
        }
    }

    std::atomic<IPortNotify*> m_pNotify{nullptr};
    CReceiveAnnouncer m_announcer;
};
