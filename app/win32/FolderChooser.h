// The system's folder chooser on Windows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Shows the Explorer folder chooser modally over hOwner, titled strTitle (UTF-8) and opening at
// strCurrent: the chosen folder (UTF-8), or nothing when the user cancelled. A chooser that
// cannot be shown raises std::runtime_error naming the call. COM must be initialised on the
// calling thread (the program's entry does). Window thread only.
std::optional<std::string> ChooseFolderDialog(HWND hOwner, const std::string& strTitle,
                                              const std::string& strCurrent);
