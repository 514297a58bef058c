// Runs the Win32 host's dialog with a behaviour that records every event and runs the test's
// body on the window thread once the window is up.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/win32/Win32DialogHost.h"
#include "ui/IDialogHost.h"

struct HostEvent {
    EDialogMessage message;
    std::uint32_t nParam;
    DWORD nThreadId;  // the thread it was delivered on
};

class CHostRun : public IDialogHandler {
public:
    using Body = std::function<void(HWND)>;
    using Reaction = std::function<void(EDialogMessage, std::uint32_t)>;

    // The port number of the notification that starts the body; the body's events follow it.
    static constexpr std::uint32_t START_PORT = 4242;

    explicit CHostRun(CWin32DialogHost& host) : m_host(host) {}

    // Runs the dialog modally and returns its end code. After InitDialog and once the window
    // is shown, body runs; the dialog then ends with IDOK unless bEndAfterBody is false (the
    // body has arranged its own end). A run that takes more than 30 s fails and is ended.
    int Run(Body body, bool bEndAfterBody = true);

    // Called for every event after it is recorded.
    void SetReaction(Reaction reaction) { m_reaction = std::move(reaction); }

    void OnMessage(EDialogMessage message, std::uint32_t nParam) override;

    // The events recorded after the body started, the start notification left out.
    std::vector<HostEvent> EventsOfBody() const;
    int CountOfBody(EDialogMessage message) const;

private:
    static void CALLBACK OnTimeout(HWND hwnd, UINT nMessage, UINT_PTR nId, DWORD nTime);

    CWin32DialogHost& m_host;
    Body m_body;
    Reaction m_reaction;
    bool m_bEndAfterBody = true;
    bool m_bStarted = false;
    std::size_t m_nBodyStart = 0;
    std::vector<HostEvent> m_events;
};
