// When the window's progress bar takes over the position the drain recorded. The rule is the
// same on every platform; each window host only carries out the step it is given.
#pragma once

#include <chrono>
#include <optional>

#include "serial/AnnouncePacer.h"

// The bar keeps pace with the eye, not with the bytes: it takes a position over about once per
// tick at most. A change that comes a tick (or nearly) after the last take-over is taken over as
// soon as the running drain is done, in the same wake-up, so the bar shows the drain's last
// position. An earlier change waits for the next drain, the port's announcements coming about a
// tick apart; a catch-up timer shows the last position when no later change comes.
// Window thread only.
class CProgressPacer {
public:
    using Clock = std::chrono::steady_clock;
    // The port's announcement tick, so that one wake-up serves the drain and the bar.
    static constexpr std::chrono::milliseconds TICK = CAnnouncePacer::TICK;
    // A drain that comes a little early by the window's clock still counts as the next tick's.
    static constexpr std::chrono::milliseconds SLACK{10};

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
    Step Changed(Clock::time_point now) {
        const auto since = m_lastTakeOver ? now - *m_lastTakeOver : Clock::duration(TICK);
        if (since >= TICK - SLACK) {
            if (m_bTakeOverArranged) {
                return {};
            }
            m_bTakeOverArranged = true;
            return {EStep::TakeOverAfterDrain, std::chrono::milliseconds(0)};
        }
        if (m_bTakeOverArranged || m_bCatchUpArranged) {
            return {};
        }
        m_bCatchUpArranged = true;
        return {EStep::CatchUp,
                std::chrono::ceil<std::chrono::milliseconds>(TICK + 2 * SLACK - since)};
    }

    // The bar took the position over now; whatever was arranged is done with.
    void TookOver(Clock::time_point now) {
        m_lastTakeOver = now;
        m_bTakeOverArranged = false;
        m_bCatchUpArranged = false;
    }

private:
    std::optional<Clock::time_point> m_lastTakeOver;
    bool m_bTakeOverArranged = false;
    bool m_bCatchUpArranged = false;
};
