// What the capture controller needs of the main window.
#pragma once

#include <cstdint>

#include "capture/IPreviewSurface.h"
#include "serial/IPortNotify.h"

// The window that receives the port's notifications, owns the progress bar and the preview.
class ICaptureWindow : public IPortNotify, public IPreviewSurface {
public:
    // Sets the progress bar's position (0 to 100). The window records it at once; the bar on
    // screen may follow up to a tick (about 100 ms) later, and always ends on the last position
    // set. Window thread only.
    virtual void SetProgressPos(std::int32_t nPos) = 0;

    // Starts the stall timer afresh: nMs from now the window's events deliver the stall timer's
    // one tick to the capture controller (CCaptureController::OnStallTimer), unless it is
    // started again or stopped first. Window thread only.
    virtual void StartStallTimer(std::int32_t nMs) = 0;
    // Nothing when it is not running. Window thread only.
    virtual void StopStallTimer() = 0;

    // The reconnect timer, alike: its one tick goes to CCaptureController::OnReconnectTimer.
    virtual void StartReconnectTimer(std::int32_t nMs) = 0;
    virtual void StopReconnectTimer() = 0;
};
