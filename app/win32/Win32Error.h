// Failed Win32 calls as exceptions that name the call and carry the system's text.
#pragma once

#include <windows.h>

#include <stdexcept>

// "<pszCall>: <system text>" for the calling thread's last error; any thread.
std::runtime_error LastError(const char* pszCall);
