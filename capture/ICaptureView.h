// What a window shows of the capture pipeline; the headless program has no view.
#pragma once

#include <cstdint>

#include "capture/IPreviewSurface.h"

// The progress bar and the preview frame. Front end's thread only.
class ICaptureView : public IPreviewSurface {
public:
    // Shows nPos (0 to 100) on the progress bar. The controller calls it about once per tick
    // (CDrainRule), not for every byte.
    virtual void SetProgressPos(std::int32_t nPos) = 0;
};
