// How long the controller waits before each attempt to open a lost port again.
#pragma once

#include <chrono>

// A camera that went away comes back in its own time: switched on again it boots in a second or
// two, a USB adapter plugged in again is listed about a second later, and a Bluetooth camera
// that walked out of range may stay away for minutes. The first attempt waits FIRST, long enough
// for a link that only blinked to settle; each failed attempt doubles the pause up to LONGEST, so
// a camera that stays away costs an attempt (and, on Windows, a radio busy paging for up to 20 s)
// only twice a minute, and one that returns is seen within LONGEST.
class CReconnectPlan {
public:
    static constexpr std::chrono::milliseconds FIRST{2000};
    static constexpr std::chrono::milliseconds LONGEST{30000};

    CReconnectPlan() = default;
    // Other pauses, for tests that drop a link many times.
    CReconnectPlan(std::chrono::milliseconds first, std::chrono::milliseconds longest)
        : m_first(first), m_longest(longest), m_next(first) {}

    // The pause before the next attempt; each call gives a longer one, up to LONGEST.
    std::chrono::milliseconds NextPause() {
        const std::chrono::milliseconds pause = m_next;
        m_next = m_next * 2 > m_longest ? m_longest : m_next * 2;
        return pause;
    }
    // The link carried bytes again: the next loss starts from FIRST. An open alone does not
    // count: a Bluetooth port on Linux opens before its link exists and fails a moment later.
    void Reset() { m_next = m_first; }

private:
    std::chrono::milliseconds m_first = FIRST;
    std::chrono::milliseconds m_longest = LONGEST;
    std::chrono::milliseconds m_next = FIRST;
};
