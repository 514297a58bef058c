/*
 * Keeps the stop signals blocked except during a wait, when ppoll swaps in the mask that Install
 * saved. The handler only sets a flag, and Requested reads it. Install has to run before WaitMask
 * or Sleep, since it fills the mask they use.
 */
#include "tools/camsim/StopSignal.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

volatile sig_atomic_t g_bStopRequested = 0;
sigset_t g_waitMask;

void OnStopSignal(int) {
    g_bStopRequested = 1;
}

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void CStopSignal::Install() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    for (const int nSignal : STOP_SIGNALS) {
        sigaddset(&stopSet, nSignal);
    }
    // pthread_sigmask reports its error as the return value, not in errno.
    if (const int nError = pthread_sigmask(SIG_BLOCK, &stopSet, &g_waitMask); nError != 0) {
        throw std::system_error(nError, std::generic_category(), "blocking stop signals");
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int nSignal : STOP_SIGNALS) {
        // The saved mask may already block a stop signal inherited from the parent process; taking
        // it out keeps waits interruptible.
        sigdelset(&g_waitMask, nSignal);
        if (sigaction(nSignal, &action, nullptr) != 0) {
            throw std::system_error(errno, std::generic_category(), "installing signal handler");
        }
    }
}

bool CStopSignal::Requested() {
    return g_bStopRequested != 0;
}

const sigset_t* CStopSignal::WaitMask() {
    return &g_waitMask;
}

void CStopSignal::Sleep(std::chrono::nanoseconds duration) {
    // A negative duration becomes zero, so ppoll returns at once; 1500000000 ns splits into 1 s
    // and 500000000 ns.
    const auto nNanos = std::max<std::int64_t>(0, duration.count());
    const timespec timeout{static_cast<time_t>(nNanos / 1000000000),
                           static_cast<long>(nNanos % 1000000000)};
    // EINTR is a normal early end; callers check Requested to learn why they woke.
    if (ppoll(nullptr, 0, &timeout, &g_waitMask) < 0 && errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), "ppoll");
    }
}
