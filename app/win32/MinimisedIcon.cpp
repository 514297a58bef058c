/*
 * Runs one paint cycle for a minimised window, with the icon centred in its client area.
 */
#include "app/win32/MinimisedIcon.h"

int CentredIconOffset(int nClientSize, int nIconSize) {
    // A client of 35 and an icon of 32 give (35 - 32 + 1) / 2 = 2; a client of 20 gives -11 / 2 =
    // -5.
    return (nClientSize - nIconSize + 1) / 2;
}

void PaintMinimisedIcon(HWND hwnd, HICON hIcon) {
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    if (hdc != nullptr) {
        SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        RECT client;
        GetClientRect(hwnd, &client);
        const int x = CentredIconOffset(client.right - client.left, GetSystemMetrics(SM_CXICON));
        const int y = CentredIconOffset(client.bottom - client.top, GetSystemMetrics(SM_CYICON));
        DrawIcon(hdc, x, y, hIcon);
    }
    EndPaint(hwnd, &paint);
}
