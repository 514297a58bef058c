/*
 * Passes bytes between two threads by swapping vectors under a lock, while damage is tracked as
 * ranges of absolute stream positions, which stay valid from batch to batch.
 */
#include "serial/ReceiveQueue.h"

#include <algorithm>
#include <utility>

void CReceiveQueue::Append(const std::uint8_t* pData, std::size_t nCount, bool bLineError) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t nFrom = m_nAppended;
    m_queued.insert(m_queued.end(), pData, pData + nCount);
    m_nAppended += nCount;
    if ((bLineError || m_bDamageCarries) && nCount > 0) {
        // Adjoining ranges merge: an error with bytes 0 to 9, then 5 clean bytes, gives the single
        // range [0, 15).
        if (!m_newDamage.empty() && m_newDamage.back().nTo == nFrom) {
            m_newDamage.back().nTo = m_nAppended;
        } else {
            m_newDamage.push_back(Range{nFrom, m_nAppended});
        }
        // An error with no bytes after it yet still damages the next bytes when they come.
        m_bDamageCarries = bLineError;
    } else if (bLineError) {
        m_bDamageCarries = true;
    }
}

bool CReceiveQueue::TakeQueued() {
    // Must run before the clear, and only with the batch used up, since unread bytes would be
    // lost.
    m_nTakenFrom += m_taken.size();
    m_taken.clear();
    m_nTakenPos = 0;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_taken.swap(m_queued);
    // Moved under the same lock as the bytes, so no byte is served before its damage is known.
    m_damaged.insert(m_damaged.end(), m_newDamage.begin(), m_newDamage.end());
    m_newDamage.clear();
    return !m_taken.empty();
}

std::span<const std::uint8_t> CReceiveQueue::LimitToDamage(std::span<const std::uint8_t> rest) {
    const std::uint64_t nPos = m_nTakenFrom + m_nTakenPos;
    while (!m_damaged.empty() && m_damaged.front().nTo <= nPos) {
        m_damaged.pop_front();
    }
    if (m_damaged.empty()) {
        m_bRunDamaged = false;
        return rest;
    }
    const Range& next = m_damaged.front();
    m_bRunDamaged = next.nFrom <= nPos;
    // With range [8, 12) and position 5, the run is 3 sound bytes; from 8 it is 4 damaged ones.
    const std::uint64_t nEdge = m_bRunDamaged ? next.nTo : next.nFrom;
    return rest.first(static_cast<std::size_t>(std::min<std::uint64_t>(nEdge - nPos, rest.size())));
}

void CReceiveQueue::Fail(Outcome why) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces a cause not yet taken.
    m_failure = std::move(why);
}

std::size_t CReceiveQueue::GetCount() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The lock is for m_queued; the batch belongs to the calling window thread.
    return m_taken.size() - m_nTakenPos + m_queued.size();
}

Outcome CReceiveQueue::TakeFailure() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_failure, Outcome::Ok());
}
