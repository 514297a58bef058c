/*
 * Decides for each read whether its bytes are announced at once or held back, and until when.
 * OnBytes marks bytes as held back, Announced clears that mark and restarts the tick, and Due
 * gives the deadline that WaitLimit turns into a wait.
 */
#include "serial/ReceiveAnnouncer.h"

#include <cstring>

std::optional<std::chrono::milliseconds> CReceiveAnnouncer::WaitLimit(
    std::optional<Clock::time_point> due, Clock::time_point now) {
    if (!due) {
        return std::nullopt;
    }
    // Rounded up, so 0.4 ms left waits 1 ms instead of waking before the deadline.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
    return wait.count() > 0 ? wait : std::chrono::milliseconds(0);
}

void CReceiveAnnouncer::SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) {
    // Stored before the flag, so a reader that sees the flag set never uses the initial zero pair.
    m_nPair.store(static_cast<std::uint16_t>((nFirst << 8) | nSecond));
    m_bPairSet.store(true);
}

bool CReceiveAnnouncer::HoldsUrgentPair(const std::uint8_t* pData, std::size_t nCount,
                                        std::uint16_t nPair) {
    const auto nFirst = static_cast<std::uint8_t>(nPair >> 8);
    const auto nSecond = static_cast<std::uint8_t>(nPair & 0xFF);
    // The initial -1 equals no byte; pData[0] relies on OnBytes having turned away empty reads.
    if (m_nLastByte == nFirst && pData[0] == nSecond) {
        return true;
    }
    const std::uint8_t* pEnd = pData + nCount;
    for (const std::uint8_t* p = pData; p + 1 < pEnd; ++p) {
        // The search leaves out the last byte so that p[1] stays inside the read.
        p = static_cast<const std::uint8_t*>(
            std::memchr(p, nFirst, static_cast<std::size_t>(pEnd - 1 - p)));
        if (p == nullptr) {
            return false;
        }
        if (p[1] == nSecond) {
            return true;
        }
    }
    return false;
}

bool CReceiveAnnouncer::OnBytes(const std::uint8_t* pData, std::size_t nCount,
                                Clock::time_point now) {
    if (nCount == 0) {
        return false;
    }
    const bool bUrgent = !m_bPairSet.load() || HoldsUrgentPair(pData, nCount, m_nPair.load());
    // Updated only after the search, which needs the previous read's last byte.
    m_nLastByte = pData[nCount - 1];
    m_bHeldBack = true;
    return bUrgent || !m_lastAnnounced || now - *m_lastAnnounced >= TICK;
}

std::optional<CReceiveAnnouncer::Clock::time_point> CReceiveAnnouncer::Due() const {
    if (!m_bHeldBack) {
        return std::nullopt;
    }
    return m_lastAnnounced ? *m_lastAnnounced + TICK : Clock::time_point{};
}

void CReceiveAnnouncer::Announced(Clock::time_point now) {
    m_bHeldBack = false;
    m_lastAnnounced = now;
}
