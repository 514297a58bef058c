// The About box from the template IDD_ABOUT.
#pragma once

#include <windows.h>

// Run modally over its owner, centred over it and inside the work area of its screen. OK,
// Enter, Esc and the close button end it. Window thread only.
class CWin32AboutBox {
public:
    CWin32AboutBox(HINSTANCE hInstance, HWND hwndOwner);

    // Returns IDOK or IDCANCEL; throws when the box cannot be created.
    int RunModal();

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_hInstance;
    HWND m_hwndOwner;
};
