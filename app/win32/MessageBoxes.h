// The program's message boxes: modal, owned by a window, one OK button, the application's
// name as caption.
#pragma once

#include <windows.h>

#include <string>

// strText in UTF-8; nIcon is MB_ICONEXCLAMATION, MB_ICONSTOP or 0. Returns when the box is
// closed; throws when it cannot be shown. Window thread.
void ShowAppMessageBox(HWND hwndOwner, const std::string& strText, UINT nIcon);

// The stop-icon box that reports an error caught on its way to the system. Never throws: when
// the box cannot be built as usual it is shown with the bare text.
void ShowErrorBox(HWND hwndOwner, const char* pszText) noexcept;
