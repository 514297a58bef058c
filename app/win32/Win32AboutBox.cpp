#include "app/win32/Win32AboutBox.h"

#include <exception>

#include "app/win32/MessageBoxes.h"
#include "app/win32/Win32Error.h"
#include "app/win32/WindowPlacement.h"
#include "res/resource.h"

CWin32AboutBox::CWin32AboutBox(HINSTANCE hInstance, HWND hwndOwner)
    : m_hInstance(hInstance), m_hwndOwner(hwndOwner) {}

int CWin32AboutBox::RunModal() {
    const INT_PTR nResult = DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_ABOUT), m_hwndOwner,
                                            &CWin32AboutBox::DialogProc, 0);
    if (nResult == -1) {
        throw LastError("DialogBoxParamW");
    }
    return static_cast<int>(nResult);
}

// The dialog manager turns the close button into IDCANCEL and Enter into the default IDOK.
INT_PTR CALLBACK CWin32AboutBox::DialogProc(HWND hwnd, UINT nMessage, WPARAM wParam,
                                            LPARAM /*lParam*/) {
    switch (nMessage) {
        case WM_INITDIALOG:
            try {
                CentreWindow(hwnd, GetWindow(hwnd, GW_OWNER));
            } catch (const std::exception& e) {
                ShowErrorBox(hwnd, e.what());  // the box still works where the system put it
            }
            return TRUE;  // the focus goes to OK
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(hwnd, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
