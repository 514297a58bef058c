/*
 * Shows modal message boxes captioned with the application's name, and falls back to a plainer box
 * for an error when the usual one throws.
 */
#include "app/win32/MessageBoxes.h"

#include <exception>
#include <string>

#include "app/win32/AppName.h"
#include "app/win32/Win32Error.h"
#include "base/win32/Utf16.h"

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
        // The text is UTF-8: handed to MessageBoxA, every non-ASCII character would come out
        // garbled in the user's code page.
        std::wstring strText;
        // The length -1 makes the count include the ending null, so strText holds one too. If the
        // count comes back 0, strText stays empty and the box is still asked for.
        const int nLength = MultiByteToWideChar(CP_UTF8, 0, pszText, -1, nullptr, 0);
        if (nLength > 0) {
            strText.resize(static_cast<std::size_t>(nLength));
            MultiByteToWideChar(CP_UTF8, 0, pszText, -1, strText.data(), nLength);
        }
        MessageBoxW(hwndOwner, strText.c_str(), nullptr, MB_OK | MB_ICONSTOP);
    }
}
