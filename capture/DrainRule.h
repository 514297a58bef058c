// When the front end's thread drains received bytes and when it yields: rules 5 and 6 of the
// wake-up rule, which answers "why did the window wake now, and why did it stop?". Rules 1 to 4,
// when the serial layer's reader announces bytes (an image's end at once, other bytes once per
// tick, one notification at a time), are in serial/ReceiveAnnouncer.h; the controller carries
// out these two, and the front ends' threads only post, time and tell whether other work waits
// (ICaptureThread).
#pragma once

#include <chrono>
#include <optional>

#include "serial/ReceiveAnnouncer.h"

//  5. A drain takes the bytes queued when it began for at most DRAIN_BUDGET, then gives the
//     thread back; bytes it left bring one more drain, after the thread's pending input and
//     painting (WaitsForOtherWork).
//  6. The progress bar takes the drain's position over about once per TICK: right after the
//     drain when a TICK (less SLACK) has passed since the last take-over, otherwise by a
//     catch-up that shows the last position when no later drain comes (CProgressPacing).
class CDrainRule {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds TICK = CReceiveAnnouncer::TICK;
    // A drain that comes a little early by the thread's clock still counts as the next tick's.
    static constexpr std::chrono::milliseconds SLACK{10};
    // A drain's share of the thread: a slow window (a large preview to decode) still serves its
    // other events in good time while bytes pile up.
    static constexpr std::chrono::milliseconds DRAIN_BUDGET{10};

    // After a drain: whether the next one waits behind the thread's pending input and painting.
    // A drain that left bytes always lets that work go first; one whose bytes the reader
    // announced again meanwhile does so while such work waits.
    static bool WaitsForOtherWork(bool bBytesLeft, bool bAnnouncedMeanwhile,
                                  bool bOtherWorkWaiting) {
        return bBytesLeft || (bAnnouncedMeanwhile && bOtherWorkWaiting);
    }

    // Rule 6, for one progress bar.
    class CProgressPacing {
    public:
        enum class EStep {
            None,                // a take-over is arranged already
            TakeOverAfterDrain,  // take the position over once the running drain ends
            CatchUp,             // take it over after Step::delay unless a take-over comes first
        };
        struct Step {
            EStep step = EStep::None;
            std::chrono::milliseconds delay{0};
        };

        // The recorded position changed now: what is to be arranged.
        Step Changed(Clock::time_point now);
        // The bar took the position over now; whatever was arranged is done with.
        void TookOver(Clock::time_point now);

    private:
        std::optional<Clock::time_point> m_lastTakeOver;
        bool m_bTakeOverArranged = false;
        bool m_bCatchUpArranged = false;
    };
};
