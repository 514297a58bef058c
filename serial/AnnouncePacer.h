// When a serial port's reader announces received bytes. Bytes that end a picture are announced
// at once; bytes in between wait for a tick, so a camera sending small pieces at line rate wakes
// the window ten times a second instead of at every piece.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// The reader reads every byte the moment it arrives either way; only the announcement waits.
// Reader thread only, except SetUrgentPair.
class CAnnouncePacer {
public:
    using Clock = std::chrono::steady_clock;
    // Held-back bytes wait at most this long after the last announcement; the window's progress
    // bar moves no more often either.
    static constexpr std::chrono::milliseconds TICK{100};

    // Any thread: bytes holding nFirst followed by nSecond, also split across two reads, are
    // announced at once. Until it is called every read is announced at once.
    void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond);

    // Bytes were appended: true when they are to be announced now; false holds them back until
    // Due().
    bool OnBytes(const std::uint8_t* pData, std::size_t nCount, Clock::time_point now);
    // When held-back bytes must be announced; nothing when none are held back.
    std::optional<Clock::time_point> Due() const;
    // An announcement was made now.
    void Announced(Clock::time_point now);

private:
    bool HoldsUrgentPair(const std::uint8_t* pData, std::size_t nCount, std::uint16_t nPair);

    std::atomic<std::uint16_t> m_nPair{0};
    std::atomic<bool> m_bPairSet{false};
    int m_nLastByte = -1;  // the last byte of the previous read, for a pair split across reads
    bool m_bHeldBack = false;
    std::optional<Clock::time_point> m_lastAnnounced;
};
