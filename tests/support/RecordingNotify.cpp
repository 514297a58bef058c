/*
 * Counts openings and stores the port and time of each receive post under one mutex, waking
 * waiting tests through one condition variable. Openings only raise a counter, so Count, Ports and
 * WaitForPosts do not see them.
 */
#include "support/RecordingNotify.h"

void CRecordingNotify::PostPortReceive(std::int32_t nPort) {
    Record(nPort);
}

void CRecordingNotify::PostPortOpened(std::int32_t /*nPort*/) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nOpened;
    m_cv.notify_all();
}

bool CRecordingNotify::WaitForOpened(std::size_t nCount, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is tested before sleeping and never reset, so openings announced before this call
    // count too.
    return m_cv.wait_for(lock, limit, [&] { return m_nOpened >= nCount; });
}

void CRecordingNotify::Record(std::int32_t nPort) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.push_back(nPort);
    // Pushed under the same lock as the port, so both lists keep the same order and length.
    m_times.push_back(Clock::now());
    m_cv.notify_all();
}

bool CRecordingNotify::WaitForPosts(std::size_t nCount, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, limit, [&] { return m_ports.size() >= nCount; });
}

std::vector<std::int32_t> CRecordingNotify::Ports() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ports;
}

std::vector<CRecordingNotify::Clock::time_point> CRecordingNotify::Times() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_times;
}

std::size_t CRecordingNotify::Count() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ports.size();
}
