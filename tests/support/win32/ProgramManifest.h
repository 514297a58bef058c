// The manifest a test program was linked with, as the system reads it.
#pragma once

#include <windows.h>

#include <string>

// The program's manifest as text; empty when it has none.
inline std::string ProgramManifest() {
    HMODULE hModule = GetModuleHandleW(nullptr);
    HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(1), RT_MANIFEST);
    const auto* pText =
        hResource == nullptr
            ? nullptr
            : static_cast<const char*>(LockResource(LoadResource(hModule, hResource)));
    return pText == nullptr ? std::string()
                            : std::string(pText, SizeofResource(hModule, hResource));
}
