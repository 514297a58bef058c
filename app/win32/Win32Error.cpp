/*
 * Builds the exception from GetLastError, read before any allocation can overwrite it.
 */
#include "app/win32/Win32Error.h"

#include <string>

#include "base/win32/Utf16.h"

std::runtime_error LastError(const char* pszCall) {
    const DWORD nError = GetLastError();
    return std::runtime_error(std::string(pszCall) + ": " + SystemMessage(nError));
}
