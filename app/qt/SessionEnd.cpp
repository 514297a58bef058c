#include "app/qt/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <utility>

namespace {

// The pipe the handler writes to: a write is all a signal handler may safely do.
int g_signalPipe[2] = {-1, -1};

extern "C" void NoteSessionEnd(int) {
    const int nSaved = errno;
    const char cByte = 1;
    // A full pipe already holds a wake-up: nothing is lost when this write is refused.
    if (::write(g_signalPipe[1], &cByte, 1) < 0) {
        errno = nSaved;
    }
    errno = nSaved;
}

}  // namespace

CQtSessionEnd::CQtSessionEnd(std::function<void()> onEnd, QObject* pParent)
    : QObject(pParent), m_onEnd(std::move(onEnd)) {}

CQtSessionEnd::~CQtSessionEnd() {
    if (m_pNotifier != nullptr) {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    }
}

bool CQtSessionEnd::Install() {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    m_pNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CQtSessionEnd::OnSignal);
    struct sigaction action {};
    action.sa_handler = NoteSessionEnd;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGHUP, &action, nullptr) == 0;
}

// A second signal while the first is handled adds nothing: the end runs once.
void CQtSessionEnd::OnSignal() {
    char buffer[16];
    while (::read(g_signalPipe[0], buffer, sizeof(buffer)) > 0) {
    }
    if (m_onEnd) {
        std::exchange(m_onEnd, nullptr)();
    }
}
