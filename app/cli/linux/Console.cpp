#include "app/cli/Console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace {
// A signal handler may touch nothing else.
std::atomic<bool> g_bStop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int) {
    g_bStop.store(true);
}
}  // namespace

Outcome Console::CatchStop() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int nSignal : {SIGINT, SIGTERM}) {
        if (sigaction(nSignal, &action, nullptr) != 0) {
            const int nError = errno;
            return Outcome::Failed(std::string("sigaction: ") + std::strerror(nError), nError);
        }
    }
    // A reader of standard output that went away is no reason to die mid-image: the write fails.
    signal(SIGPIPE, SIG_IGN);
    return Outcome::Ok();
}

bool Console::StopRequested() {
    return g_bStop.load();
}

// Terminals take UTF-8 as it is.
void Console::Utf8Output() {}

bool Console::IsTerminal(std::FILE* pFile) {
    return isatty(fileno(pFile)) == 1;
}

// Bytes go out as they are already. A reader that goes away (ffmpeg ended, a closed pipe) makes
// the next write fail with EPIPE, which ends the run with the cause, rather than a SIGPIPE that
// would end it without a word or a closed film.
void Console::BinaryStandardOutput() {
    signal(SIGPIPE, SIG_IGN);
}
