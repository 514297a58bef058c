// Where a serial port's reader thread announces received bytes: set by the window thread, read
// by the reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "serial/AnnouncePacer.h"
#include "serial/IPortNotify.h"

// One notification is enough until the window thread begins to take bytes: the reader posts no
// other meanwhile, so a window that is slower than the line does not pile up notifications in
// front of its other events.
class CNotifyTarget {
public:
    // Any thread; nullptr: nothing is posted.
    void Set(IPortNotify* pNotify) { m_pNotify.store(pNotify); }

    // After appending (reader thread), or when a drain left bytes (window thread): posts the
    // receive notification for nPort, if a target is set and none has been posted since the
    // window thread last re-armed.
    void Post(std::int32_t nPort) {
        IPortNotify* pTarget = m_pNotify.load();
        if (pTarget != nullptr && !m_bPosted.exchange(true)) {
            pTarget->PostPortReceive(nPort);
        }
    }

    // Reader thread, when it stops on a failure: always posts, so the window hears of it.
    void PostFailure(std::int32_t nPort) {
        IPortNotify* pTarget = m_pNotify.load();
        m_bPosted.store(true);
        if (pTarget != nullptr) {
            pTarget->PostPortReceive(nPort);
        }
    }

    // Any thread: see CAnnouncePacer.
    void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) {
        m_pacer.SetUrgentPair(nFirst, nSecond);
    }
    // Reader thread, after appending: announces the bytes now or holds them back (CAnnouncePacer).
    void Received(std::int32_t nPort, const std::uint8_t* pData, std::size_t nCount) {
        const auto now = CAnnouncePacer::Clock::now();
        if (m_pacer.OnBytes(pData, nCount, now)) {
            Post(nPort);
            m_pacer.Announced(now);
        }
    }
    // Reader thread: when held-back bytes must be announced; nothing when none are.
    std::optional<CAnnouncePacer::Clock::time_point> Due() const { return m_pacer.Due(); }
    // Reader thread: announces held-back bytes, if any.
    void Flush(std::int32_t nPort) {
        if (m_pacer.Due()) {
            Post(nPort);
            m_pacer.Announced(CAnnouncePacer::Clock::now());
        }
    }

    // Window thread, before it counts the queued bytes: bytes appended from now on bring a new
    // notification.
    void Rearm() { m_bPosted.store(false); }

private:
    std::atomic<IPortNotify*> m_pNotify{nullptr};
    std::atomic<bool> m_bPosted{false};
    CAnnouncePacer m_pacer;
};
