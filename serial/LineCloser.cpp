/*
 * Each closing runs on a new thread while the caller waits for it on a condition variable, up to a
 * bound. Past the bound the caller detaches the thread and counts its device in a map; the thread
 * takes that count back when it ends. One mutex guards the map and the flags, in a block the
 * threads co-own.
 */
#include "serial/LineCloser.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

struct CLineCloser::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<std::string, int> givingUp;  // closings past their bound, by device
};

namespace {

// One closing's own state, under Shared's mutex.
struct Closing {
    bool bEnded = false;
    bool bAbandoned = false;
};

}  // namespace

CLineCloser::CLineCloser() : m_pShared(std::make_shared<Shared>()) {}

bool CLineCloser::Close(const std::string& strDevice, std::function<void()> close,
                        std::chrono::milliseconds limit) {
    auto pClosing = std::make_shared<Closing>();
    std::shared_ptr<Shared> pShared = m_pShared;
    auto body = [pShared, pClosing, strDevice, close = std::move(close)] {
        close();
        const std::lock_guard<std::mutex> lock(pShared->mutex);
        pClosing->bEnded = true;
        // Both flags change under the mutex, so the count drops only if the waiter raised it. At
        // zero the entry must go, since the queries test for its presence, not its value.
        if (pClosing->bAbandoned && --pShared->givingUp[strDevice] == 0) {
            pShared->givingUp.erase(strDevice);
        }
        pShared->ended.notify_all();
    };
    std::thread closer;
    try {
        // The thread gets a copy of body, so the catch below still has one to run.
        closer = std::thread(body);
    } catch (const std::system_error&) {
        body();  // no thread to be had: closing here beats leaving the line open
        return true;
    }
    std::unique_lock<std::mutex> lock(pShared->mutex);
    if (pShared->ended.wait_for(lock, limit, [&] { return pClosing->bEnded; })) {
        lock.unlock();
        closer.join();
        return true;
    }
    pClosing->bAbandoned = true;
    ++pShared->givingUp[strDevice];
    closer.detach();
    return false;
}

bool CLineCloser::IsGivingUp(const std::string& strDevice) const {
    const std::lock_guard<std::mutex> lock(m_pShared->mutex);
    return m_pShared->givingUp.count(strDevice) != 0;
}

bool CLineCloser::WaitGivenUp(const std::string& strDevice, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(m_pShared->mutex);
    return m_pShared->ended.wait_for(lock, limit,
                                     [&] { return m_pShared->givingUp.count(strDevice) == 0; });
}
