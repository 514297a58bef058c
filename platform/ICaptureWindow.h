// What the capture controller needs of the main window.
#pragma once

#include <cstdint>

#include "platform/IPortNotify.h"
#include "platform/IPreviewSurface.h"

// The window that receives the port's notifications, owns the progress bar and the preview.
class ICaptureWindow : public IPortNotify, public IPreviewSurface {
public:
    // Sets the progress bar's position (0 to 100). The bar holds the new position when the call
    // returns; painting it may wait for the event loop. Window thread only.
    virtual void SetProgressPos(std::int32_t nPos) = 0;

    // Starts the stall timer afresh: nMs from now the window's events deliver the stall timer's
    // one tick to the capture controller (CCaptureController::OnStallTimer), unless it is
    // started again or stopped first. Window thread only.
    virtual void StartStallTimer(std::int32_t nMs) = 0;
    // Nothing when it is not running. Window thread only.
    virtual void StopStallTimer() = 0;
};
