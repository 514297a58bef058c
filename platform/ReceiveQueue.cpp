/*
 * Gathers bytes under a lock and hands them over whole by swapping two buffers.
 */
#include "platform/ReceiveQueue.h"

void CReceiveQueue::Append(const std::uint8_t* pData, std::size_t nCount) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_queued.insert(m_queued.end(), pData, pData + nCount);
}

bool CReceiveQueue::TakeQueued() {
    m_taken.clear();
    m_nTakenPos = 0;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // m_taken was cleared above, so m_queued is left empty.
    m_taken.swap(m_queued);
    return !m_taken.empty();
}
