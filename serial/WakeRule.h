// When the window thread wakes for received bytes, and how much it does each time: the one
// place that answers "why did the window wake now?". The readers, CnComm, the controller's
// drain and the window hosts only carry out what it says.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// The rule, in the order a received byte meets it:
//  1. The reader reads every byte the moment it arrives and appends it to the receive queue;
//     only the announcement to the window may wait.
//  2. A read that holds an image's end (the urgent pair FF D9, also split across two reads) is
//     announced at once: the window shows, saves and asks for the next image without delay.
//  3. Other bytes are announced at most once per TICK and never later than a TICK after the
//     last announcement, so a camera sending small pieces at line rate wakes the window ten
//     times a second, not at every piece. The reader's waits end when held-back bytes are due
//     (WaitLimit).
//  4. One notification at a time: once one is posted, no other is posted until the window thread
//     begins to take bytes, so a window slower than the line never piles notifications up in
//     front of its other events.
//  5. A drain takes the bytes queued when it began for at most DRAIN_BUDGET, then gives the
//     thread back; bytes it left bring one more drain, after the window's pending input and
//     painting (DrainWaitsForOtherWork).
//  6. The progress bar takes the drain's position over about once per TICK: right after the
//     drain when a TICK (less SLACK) has passed since the last take-over, otherwise by a
//     catch-up that shows the last position when no later drain comes.
class CWakeRule {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds TICK{100};
    // A drain that comes a little early by the window's clock still counts as the next tick's.
    static constexpr std::chrono::milliseconds SLACK{10};
    // A drain's share of the window thread: a slow window (a large preview to decode) still
    // serves its other events in good time while bytes pile up.
    static constexpr std::chrono::milliseconds DRAIN_BUDGET{10};

    // How long a reader's wait may last before held-back bytes are due: nothing when none are
    // held back (wait without limit), zero when they are due already.
    static std::optional<std::chrono::milliseconds> WaitLimit(std::optional<Clock::time_point> due,
                                                              Clock::time_point now);

    // After a drain: whether the next one waits behind the window's pending input and painting.
    // A drain that left bytes always lets that work go first; one whose bytes the reader
    // announced again meanwhile does so while such work is due.
    static bool DrainWaitsForOtherWork(bool bBytesLeft, bool bAnnouncedMeanwhile,
                                       bool bOtherWorkDue) {
        return bBytesLeft || (bAnnouncedMeanwhile && bOtherWorkDue);
    }

    // Rules 2 to 4, for one port: its reader thread and the window thread.
    class CAnnouncer {
    public:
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
        // one is posted already and the window has not begun to take bytes since.
        bool TakePostTurn() { return !m_bPosted.exchange(true); }
        // Window thread, before it counts the queued bytes: bytes appended from now on bring a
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

    // Rule 6, for one progress bar. Window thread only.
    class CProgressTakeOver {
    public:
        enum class EStep {
            None,                // a take-over is arranged already
            TakeOverAfterDrain,  // take the position over once the running event is handled
            CatchUp,             // take it over after Step::delay unless a take-over comes first
        };
        struct Step {
            EStep step = EStep::None;
            std::chrono::milliseconds delay{0};
        };

        // The recorded position changed now: what the host must arrange.
        Step Changed(Clock::time_point now);
        // The bar took the position over now; whatever was arranged is done with.
        void TookOver(Clock::time_point now);

    private:
        std::optional<Clock::time_point> m_lastTakeOver;
        bool m_bTakeOverArranged = false;
        bool m_bCatchUpArranged = false;
    };
};
