#include "app/win32/MessageBoxes.h"

#include <exception>

#include "app/win32/AppName.h"
#include "app/win32/Win32Error.h"
#include "serial/win32/Utf16.h"

void ShowAppMessageBox(HWND hwndOwner, const std::string& strText, UINT nIcon) {
    const std::wstring strCaption = ApplicationName();
    if (MessageBoxW(hwndOwner, ToUtf16(strText).c_str(), strCaption.c_str(), MB_OK | nIcon) == 0) {
        throw LastError("MessageBoxW");
    }
}

void ShowErrorBox(HWND hwndOwner, const char* pszText) noexcept {
    try {
        ShowAppMessageBox(hwndOwner, pszText, MB_ICONSTOP);
    } catch (const std::exception&) {
        MessageBoxA(hwndOwner, pszText, nullptr, MB_OK | MB_ICONSTOP);
    }
}
