// Tells a program's window that the user's session ends, as Windows does at logoff, or as the
// Restart Manager does to close a program ("closeapp"): WM_QUERYENDSESSION, then WM_ENDSESSION.
// Usage: send-end-session.exe WINDOW_CLASS logoff|closeapp
// Exit status 0 when the window was there and agreed to end; 1 otherwise, with the reason.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t* argv[]) {
    const bool bKnown = argc == 3 && (std::wcscmp(argv[2], L"logoff") == 0 ||
                                      std::wcscmp(argv[2], L"closeapp") == 0);
    if (!bKnown) {
        std::fputs("usage: send-end-session.exe WINDOW_CLASS logoff|closeapp\n", stderr);
        return 1;
    }
    const LPARAM reason =
        std::wcscmp(argv[2], L"closeapp") == 0 ? ENDSESSION_CLOSEAPP : ENDSESSION_LOGOFF;
    const HWND hwnd = FindWindowW(argv[1], nullptr);
    if (hwnd == nullptr) {
        std::fprintf(stderr, "no window of the class (error %lu)\n", GetLastError());
        return 1;
    }
    DWORD_PTR nAgreed = 0;
    if (SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, reason, SMTO_ABORTIFHUNG, 5000,
                            &nAgreed) == 0) {
        std::fprintf(stderr, "WM_QUERYENDSESSION went unanswered (error %lu)\n", GetLastError());
        return 1;
    }
    if (nAgreed == FALSE) {
        std::fputs("the window refused the session's end\n", stderr);
        return 1;
    }
    // The program holds its answer until its run has ended, and then goes, answer unsent: as
    // Windows, this waits a bounded time and asks no answer. The caller checks how it ended.
    SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, reason, SMTO_NORMAL, 10000, nullptr);
    return 0;
}
