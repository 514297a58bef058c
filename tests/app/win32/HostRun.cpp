/*
 * Runs the host's dialog modally with this object as its handler, logs each event it is handed and
 * starts the test's body from inside the message loop. Run blocks while InitDialog posts a start
 * notification; when that comes back, the body runs and normally ends the dialog. The log can then
 * be asked for what followed the start.
 */
#include "HostRun.h"

#include <gtest/gtest.h>

namespace {
constexpr UINT TIMEOUT_MS = 30000;
HWND g_hwndRunning = nullptr;  // for the time-out, which gets no context
}  // namespace

int CHostRun::Run(Body body, bool bEndAfterBody) {
    m_body = std::move(body);
    m_bEndAfterBody = bEndAfterBody;
    // Without a window SetTimer ignores the id passed in and returns a new one, which KillTimer
    // needs.
    const UINT_PTR nTimer = SetTimer(nullptr, 0, TIMEOUT_MS, &CHostRun::OnTimeout);
    const int nResult = m_host.RunModal(*this);
    KillTimer(nullptr, nTimer);
    g_hwndRunning = nullptr;
    EXPECT_TRUE(m_bStarted) << "the body never ran";
    return nResult;
}

void CALLBACK CHostRun::OnTimeout(HWND /*hwnd*/, UINT /*nMessage*/, UINT_PTR /*nId*/,
                                  DWORD /*nTime*/) {
    ADD_FAILURE() << "the dialog ran longer than " << TIMEOUT_MS << " ms";
    if (g_hwndRunning != nullptr) {
        EndDialog(g_hwndRunning, -2);
    }
}

void CHostRun::OnMessage(EDialogMessage message, std::uint32_t nParam) {
    m_events.push_back({message, nParam, GetCurrentThreadId()});
    if (message == EDialogMessage::InitDialog) {
        g_hwndRunning = m_host.GetWindow();
        // Arrives once shown. Posted as the reader does: from the window thread the host takes
        // PostPortReceive as a drain asking for another.
        PostMessageW(g_hwndRunning, UM_PORT_RECEIVE, START_PORT, 0);
    } else if (message == EDialogMessage::PortReceive && nParam == START_PORT && !m_bStarted) {
        m_bStarted = true;
        // The start notification is already logged, so the size is the index of the next event:
        // with two events logged, the body's begin at index 2.
        m_nBodyStart = m_events.size();
        const HWND hwnd = m_host.GetWindow();
        UpdateWindow(hwnd);
        m_body(hwnd);
        if (m_bEndAfterBody) {
            EndDialog(hwnd, IDOK);
        }
        // The reaction never sees the start notification.
        return;
    }
    if (m_reaction) {
        m_reaction(message, nParam);
    }
}

std::vector<HostEvent> CHostRun::EventsOfBody() const {
    if (!m_bStarted) {
        return {};
    }
    return {m_events.begin() + static_cast<std::ptrdiff_t>(m_nBodyStart), m_events.end()};
}

int CHostRun::CountOfBody(EDialogMessage message) const {
    int nCount = 0;
    for (const HostEvent& event : EventsOfBody()) {
        nCount += event.message == message ? 1 : 0;
    }
    return nCount;
}
