// A working directory that no longer exists, for tests of a file that cannot be created.
#pragma once

#include <filesystem>

// Makes a directory inside parent, enters it and removes it, so that creating a file in the
// working directory fails even for root (permissions would not stop root). Enter another
// directory to recover. False where the system cannot do this: Windows refuses to remove a
// process's working directory, so there the caller skips.
bool EnterRemovedDirectory(const std::filesystem::path& parent);
