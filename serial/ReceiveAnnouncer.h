// When a port's reader announces received bytes to the front end's thread: rules 1 to 4 of the
// capture pipeline's wake-up rule, told here alone. Rules 5 and 6, the side the front end's thread
// carries out (when it drains and when it yields), are told in capture/DrainRule.h alone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// In the order a received byte meets it:
//  1. The reader reads every byte the moment it arrives and appends it to the receive queue;
//     only the announcement may wait.
//  2. A read that holds an image's end (the urgent pair FF D9, also split across two reads) is
//     announced at once: the front end shows, saves and asks for the next image without delay.
//  3. Other bytes are announced at most once per TICK and never later than a TICK after the
//     last announcement, so a camera sending small pieces at line rate wakes the front end ten
//     times a second, not at every piece. The reader's waits end when held-back bytes are due
//     (WaitLimit).
//  4. One notification at a time: once one is posted, no other is posted until the front end
//     begins to take bytes, so a thread slower than the line never piles notifications up in
//     front of its other events.
// One port's: its reader thread and the front end's thread.
class CReceiveAnnouncer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds TICK{100};

    // How long a reader's wait may last before held-back bytes are due: nothing when none are
    // held back (wait without limit), zero when they are due already.
    static std::optional<std::chrono::milliseconds> WaitLimit(std::optional<Clock::time_point> due,
                                                              Clock::time_point now);

    // Any thread: bytes holding nFirst followed by nSecond are announced at once. Until it
    // is called every read is announced at once.
    void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond);

    // Reader thread, bytes were appended: true when they are to be announced now; false
    // holds them back until Due().
    bool OnBytes(const std::uint8_t* pData, std::size_t nCount, Clock::time_point now);
    // Reader thread: when held-back bytes must be announced; nothing when none are.
    std::optional<Clock::time_point> Due() const;
    // Reader thread: an announcement was made now.
    void Announced(Clock::time_point now);

    // Any thread, before posting a notification: true when it is to be posted, false when
    // one is posted already (or the front end said it drains again by itself) and it has not
    // begun to take bytes since.
    bool TakePostTurn() { return !m_bPosted.exchange(true); }
    // Whether a notification was posted since the front end last began to take bytes.
    bool IsPosted() const { return m_bPosted.load(); }
    // Front end's thread, before it counts the queued bytes: bytes appended from now on bring a
    // new notification.
    void Rearm() { m_bPosted.store(false); }

private:
    bool HoldsUrgentPair(const std::uint8_t* pData, std::size_t nCount, std::uint16_t nPair);

    std::atomic<std::uint16_t> m_nPair{0};
    std::atomic<bool> m_bPairSet{false};
    std::atomic<bool> m_bPosted{false};
    int m_nLastByte = -1;  // the last byte of the previous read, for a pair split across reads
    bool m_bHeldBack = false;
    std::optional<Clock::time_point> m_lastAnnounced;
};
