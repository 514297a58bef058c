/*
 * Reads the window rectangles and the monitor's work area, computes the new corner from them, and
 * only then moves the window. The computation takes each axis on its own and touches no window. A
 * failed system call throws.
 */
#include "app/win32/WindowPlacement.h"

#include <algorithm>

#include "app/win32/Win32Error.h"

namespace {
// nStart for a span of nLength centred over [nOverFrom, nOverTo), then kept inside
// [nFrom, nTo); the start wins over the end when the span is longer than the room.
LONG CentredStart(LONG nLength, LONG nOverFrom, LONG nOverTo, LONG nFrom, LONG nTo) {
    LONG nStart = nOverFrom + (nOverTo - nOverFrom - nLength) / 2;
    // The start's bound must come last to win. A length of 1200 over and inside [0, 1000) gives
    // -100, then -200 here, then 0.
    nStart = std::min(nStart, nTo - nLength);
    return std::max(nStart, nFrom);
}

RECT WorkAreaOf(HMONITOR hMonitor) {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize is set beforehand.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(hMonitor, &info)) {
        throw LastError("GetMonitorInfoW");
    }
    return info.rcWork;
}
}  // namespace

POINT CentredPosition(SIZE size, const RECT& rcOver, const RECT& rcWork) {
    return {CentredStart(size.cx, rcOver.left, rcOver.right, rcWork.left, rcWork.right),
            CentredStart(size.cy, rcOver.top, rcOver.bottom, rcWork.top, rcWork.bottom)};
}

void CentreWindow(HWND hwnd, HWND hwndOver) {
    RECT rcWindow;
    if (!GetWindowRect(hwnd, &rcWindow)) {
        throw LastError("GetWindowRect");
    }
    RECT rcWork{};
    RECT rcOver{};
    if (hwndOver != nullptr) {
        if (!GetWindowRect(hwndOver, &rcOver)) {
            throw LastError("GetWindowRect");
        }
        // The screen is hwndOver's, so hwnd may change monitors here.
        rcWork = WorkAreaOf(MonitorFromWindow(hwndOver, MONITOR_DEFAULTTONEAREST));
    } else {
        rcWork = WorkAreaOf(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
        rcOver = rcWork;
    }
    const SIZE size{rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top};
    const POINT pos = CentredPosition(size, rcOver, rcWork);
    if (!SetWindowPos(hwnd, nullptr, pos.x, pos.y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        throw LastError("SetWindowPos");
    }
}
