// SIGINT, SIGTERM and SIGHUP turned into a flag that camsim's wait loop looks at, so that it
// can remove its /dev link and end normally.
#pragma once

#include <signal.h>

#include <chrono>

// The stop signals stay blocked except while camsim waits in ppoll with WaitMask(), so a signal
// can never slip in between looking at the flag and going to sleep. Main thread only.
class CStopSignal {
public:
    // Blocks the stop signals and installs the handler. Throws std::system_error.
    static void Install();

    // Whether a stop signal has arrived.
    static bool Requested();

    // The signal mask to wait with: the one before Install(), which lets the stop signals in.
    static const sigset_t* WaitMask();

    // Sleeps for duration, or until a stop signal arrives. Throws std::system_error.
    static void Sleep(std::chrono::nanoseconds duration);
};
