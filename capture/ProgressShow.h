// The window's progress bar, fed by the drain at the pace CDrainRule sets.
#pragma once

#include <cstdint>

#include "capture/DrainRule.h"

class ICaptureThread;
class ICaptureView;

// The drain reports the last position of every run it hands the assembler, and every change a
// bar takes costs a repaint: a position is recorded at once and shown when CDrainRule says
// (rule 6). The front end's thread only.
class CProgressShow {
public:
    // Where the bar is, and the thread whose Progress timer brings a catch-up (nullptr: none).
    void SetFrontEnd(ICaptureThread* pThread, ICaptureView* pView);
    // A run of the drain ended at nPos (0 to 99).
    void Changed(std::int32_t nPos);
    // The drain is over: a take-over arranged for its end happens now.
    void DrainEnded();
    // Shows the recorded position: the Progress timer's catch-up, or a take-over.
    void Show();

private:
    ICaptureThread* m_pThread = nullptr;
    ICaptureView* m_pView = nullptr;
    CDrainRule::CProgressPacing m_pacing;
    std::int32_t m_nPos = 0;
    bool m_bAfterDrain = false;
};
