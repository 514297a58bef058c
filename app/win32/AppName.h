// The application's name: the executable's file name without its extension, the caption of
// every message box, so a renamed program shows its new name.
#pragma once

#include <string>

// "C:\dir\Moravik_BT.exe" gives "Moravik_BT"; only the last extension goes. Pure.
std::wstring NameWithoutExtension(const std::wstring& strPath);

// The running executable's name; throws when the system cannot tell its path. Any thread.
std::wstring ApplicationName();
