/*
 * Decides when the progress bar takes a new position over: after the running drain, by a delayed
 * catch-up, or not at all while one is arranged.
 */
#include "capture/DrainRule.h"

CDrainRule::CProgressPacing::Step CDrainRule::CProgressPacing::Changed(Clock::time_point now) {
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
    // Since lies below TICK - SLACK here, so the delay is above 30 ms; ceil keeps it from rounding
    // short.
    return {EStep::CatchUp, std::chrono::ceil<std::chrono::milliseconds>(TICK + 2 * SLACK - since)};
}

void CDrainRule::CProgressPacing::TookOver(Clock::time_point now) {
    m_lastTakeOver = now;
    m_bTakeOverArranged = false;
    m_bCatchUpArranged = false;
}
