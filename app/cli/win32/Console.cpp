#include "app/cli/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "base/win32/Utf16.h"

namespace {
std::atomic<bool> g_bStop{false};
// The console's code page before the program's, given back at its end.
UINT g_nShellCodePage = 0;

// The hidden window's class, by which it can be found (the end-to-end test sends it the
// session's end).
constexpr wchar_t SESSION_WINDOW_CLASS[] = L"MoravikCaptureSession";

Outcome LastFailure(const char* pszCall) {
    const DWORD nError = GetLastError();
    return Outcome::Failed(std::string(pszCall) + ": " + SystemMessage(nError),
                           static_cast<int>(nError));
}

// Runs on a thread of its own. A closing console ends the process as soon as this returns, so
// it waits there for the run to stop (main returning ends the process first); Ctrl+C and
// Ctrl+Break only ask. A program with a window is never told logoff or shutdown here: its window
// is.
BOOL WINAPI OnConsoleControl(DWORD nEvent) {
    switch (nEvent) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_bStop.store(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
            g_bStop.store(true);
            Sleep(4000);
            return TRUE;
        default:
            return FALSE;
    }
}

// The session's end comes as the window's messages. Once WM_ENDSESSION is answered Windows may
// end the process at any time, film or no film, so the answer waits for the run to stop: the
// port closed and the film ended whole, as the viewer closes them. main returning then ends the
// process, and this wait with it; Windows bounds the wait from its side.
LRESULT CALLBACK OnSessionMessage(HWND hwnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    switch (nMessage) {
        case WM_QUERYENDSESSION:
            // Nothing to ask the user: whatever the run holds ends whole on WM_ENDSESSION.
            return TRUE;
        case WM_ENDSESSION:
            // FALSE: the session goes on (another program refused), and so does the run. TRUE
            // comes for logoff and shutdown alike, and with ENDSESSION_CLOSEAPP when the Restart
            // Manager closes the program to update a file it holds: each is a stop.
            if (wParam != FALSE) {
                g_bStop.store(true);
                Sleep(INFINITE);
            }
            return 0;
        case WM_CLOSE:
            // taskkill without /f: a stop, as Ctrl+C; the window stays until the process goes.
            g_bStop.store(true);
            return 0;
        default:
            return DefWindowProcW(hwnd, nMessage, wParam, lParam);
    }
}

// A window of its own thread, as the run's loop waits on its events and not on messages, and the
// session's end must be answered while the loop is busy (a port opening, a film being written). A
// top-level window that is never shown: a message-only one is not sent the session's messages.
// The thread lives as long as the process.
Outcome StartSessionWindow() {
    std::promise<Outcome> made;
    std::future<Outcome> result = made.get_future();
    std::thread([made = std::move(made)]() mutable {
        const HINSTANCE hInstance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = OnSessionMessage;
        windowClass.hInstance = hInstance;
        windowClass.lpszClassName = SESSION_WINDOW_CLASS;
        if (RegisterClassExW(&windowClass) == 0) {
            made.set_value(LastFailure("RegisterClassExW"));
            return;
        }
        if (CreateWindowExW(0, SESSION_WINDOW_CLASS, L"moravik-capture", WS_OVERLAPPED, 0, 0, 0, 0,
                            nullptr, nullptr, hInstance, nullptr) == nullptr) {
            made.set_value(LastFailure("CreateWindowExW"));
            return;
        }
        made.set_value(Outcome::Ok());
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
    }).detach();
    return result.get();
}
}  // namespace

Outcome Console::CatchStop() {
    if (SetConsoleCtrlHandler(OnConsoleControl, TRUE) == 0) {
        return LastFailure("SetConsoleCtrlHandler");
    }
    if (Outcome window = StartSessionWindow(); !window) {
        return Outcome::Failed("logoff and shutdown are not seen: " + window.strLine,
                               window.nSystemCode);
    }
    return Outcome::Ok();
}

bool Console::StopRequested() {
    return g_bStop.load();
}

bool Console::IsTerminal(std::FILE* pFile) {
    return _isatty(_fileno(pFile)) != 0;
}

// Only a console has a code page; files and pipes take the bytes as they are. The console is the
// shell's too, which gets its own code page back when the program ends. Should the console refuse
// UTF-8, the letters outside its code page show wrong, and nothing else.
void Console::Utf8Output() {
    DWORD nMode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &nMode) == 0 &&
        GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &nMode) == 0) {
        return;
    }
    g_nShellCodePage = GetConsoleOutputCP();
    if (g_nShellCodePage == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) == 0) {
        return;
    }
    std::atexit([] { SetConsoleOutputCP(g_nShellCodePage); });
}

void Console::BinaryStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
}
