#include "serial/ReceiveQueue.h"

#include <utility>

void CReceiveQueue::Append(const std::uint8_t* pData, std::size_t nCount) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_queued.insert(m_queued.end(), pData, pData + nCount);
}

bool CReceiveQueue::TakeQueued() {
    m_taken.clear();
    m_nTakenPos = 0;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_taken.swap(m_queued);
    return !m_taken.empty();
}

void CReceiveQueue::Fail(Outcome why) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = std::move(why);
}

std::size_t CReceiveQueue::GetCount() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_taken.size() - m_nTakenPos + m_queued.size();
}

Outcome CReceiveQueue::TakeFailure() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_failure, Outcome::Ok());
}
