// Where a serial port's reader thread announces received bytes: set by the window thread, read
// by the reader.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/IPortNotify.h"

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

    // Window thread, before it counts the queued bytes: bytes appended from now on bring a new
    // notification.
    void Rearm() { m_bPosted.store(false); }

private:
    std::atomic<IPortNotify*> m_pNotify{nullptr};
    std::atomic<bool> m_bPosted{false};
};
