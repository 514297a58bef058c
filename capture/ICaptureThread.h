// What the capture pipeline needs of the front end's thread: the window's, or the headless
// program's loop.
#pragma once

#include <chrono>
#include <cstddef>

#include "serial/IPortNotify.h"

// The pipeline's one-shot timers; the thread hands each tick to CCaptureController::OnTimer.
enum class ECaptureTimer {
    Stall,      // a request or an image brought nothing for the stall interval
    Reconnect,  // the next attempt to open a lost link is due
    Drain,      // a drain that waits behind the thread's other work
    Progress,   // the progress bar's catch-up
    Record,     // a recording's second: brought to the disk, its length shown
};
inline constexpr std::size_t CAPTURE_TIMER_COUNT = 5;

// Posts from other threads (IPortNotify), one-shot timers, the time and whether other work
// waits: primitives only. When to drain, yield, ask or show is the controller's to decide
// (CDrainRule). Everything but the posts: the front end's thread only.
class ICaptureThread : public IPortNotify {
public:
    using Clock = std::chrono::steady_clock;

    // Starts timer afresh: delay from now the thread delivers its one tick, unless it is
    // started again or stopped first. A zero delay ticks once the input and painting that wait
    // now have been served.
    virtual void StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) = 0;
    // Nothing when it is not running.
    virtual void StopTimer(ECaptureTimer timer) = 0;
    virtual Clock::time_point Now() = 0;
    // Whether input or painting waits to be served (a thread without either: never).
    virtual bool IsOtherWorkWaiting() = 0;
};
