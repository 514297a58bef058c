// Where a serial port's reader thread announces received bytes: set by the window thread, read
// by the reader.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/IPortNotify.h"

class CNotifyTarget {
public:
    // Any thread; nullptr: nothing is posted.
    void Set(IPortNotify* pNotify) { m_pNotify.store(pNotify); }

    // Reader thread: posts the receive notification for nPort, if a target is set.
    void Post(std::int32_t nPort) const {
        IPortNotify* pTarget = m_pNotify.load();
        if (pTarget != nullptr) {
            pTarget->PostPortReceive(nPort);
        }
    }

private:
    std::atomic<IPortNotify*> m_pNotify{nullptr};
};
