// Text at the Win32 boundary: the core speaks UTF-8, the W functions UTF-16.
#pragma once

#include <windows.h>

#include <string>

// Invalid input converts to an empty string; any thread.
std::wstring ToUtf16(const std::string& str);
std::string ToUtf8(const std::wstring& str);

// The system's text for an error code, in UTF-8 and without the trailing line break; the code in
// numbers when the system has no text for it.
std::string SystemMessage(DWORD nError);
