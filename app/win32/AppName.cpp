/*
 * Finds the running executable's path and cuts it down to the bare file name that serves as the
 * application's name.
 */
#include "app/win32/AppName.h"

#include <windows.h>

#include "app/win32/Win32Error.h"

std::wstring NameWithoutExtension(const std::wstring& strPath) {
    const std::size_t nSlash = strPath.find_last_of(L"\\/");
    std::wstring strName = nSlash == std::wstring::npos ? strPath : strPath.substr(nSlash + 1);
    const std::size_t nDot = strName.find_last_of(L'.');
    // A dot in first place belongs to the name: ".exe" stays whole, while "a.b.exe" gives "a.b".
    if (nDot != std::wstring::npos && nDot > 0) {
        strName.resize(nDot);
    }
    return strName;
}

std::wstring ApplicationName() {
    std::wstring strPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD nSize = static_cast<DWORD>(strPath.size());
        const DWORD nLength = GetModuleFileNameW(nullptr, strPath.data(), nSize);
        if (nLength == 0) {
            throw LastError("GetModuleFileNameW");
        }
        if (nLength < nSize) {  // otherwise the path was cut: try a larger buffer
            strPath.resize(nLength);
            return NameWithoutExtension(strPath);
        }
        // A cut path gives nLength equal to nSize, so the buffer doubles, 260 to 520 to 1040,
        // until the path fits.
        strPath.resize(strPath.size() * 2);
    }
}
