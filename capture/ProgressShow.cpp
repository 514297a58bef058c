/*
 * Changed records each position and asks the pacing when to show it; DrainEnded or the Progress
 * timer's tick then leads to Show, which draws the latest position recorded, not the one that
 * asked.
 */
#include "capture/ProgressShow.h"

#include <chrono>
#include <utility>

#include "capture/ICaptureThread.h"
#include "capture/ICaptureView.h"

void CProgressShow::SetFrontEnd(ICaptureThread* pThread, ICaptureView* pView) {
    m_pThread = pThread;
    m_pView = pView;
}

void CProgressShow::Changed(std::int32_t nPos) {
    // Without a thread there is no clock to pace by, so the position is only recorded.
    if (nPos == m_nPos || m_pThread == nullptr) {
        m_nPos = nPos;
        return;
    }
    m_nPos = nPos;
    using EStep = CDrainRule::CProgressPacing::EStep;
    const CDrainRule::CProgressPacing::Step step = m_pacing.Changed(m_pThread->Now());
    if (step.step == EStep::TakeOverAfterDrain) {
        m_bAfterDrain = true;
    } else if (step.step == EStep::CatchUp) {
        m_pThread->StartTimer(ECaptureTimer::Progress, step.delay);
    }
}

void CProgressShow::DrainEnded() {
    // Clears the request as it reads it, so the next drain's end shows nothing unasked.
    if (std::exchange(m_bAfterDrain, false)) {
        Show();
    }
}

void CProgressShow::Show() {
    if (m_pThread != nullptr) {
        // A catch-up may be pending: this take-over replaces it.
        m_pThread->StopTimer(ECaptureTimer::Progress);
        m_pacing.TookOver(m_pThread->Now());
    }
    if (m_pView != nullptr) {
        m_pView->SetProgressPos(m_nPos);
    }
}
