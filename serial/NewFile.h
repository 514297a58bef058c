// Creating a file that must not exist yet, the way each platform can do it atomically.
#pragma once

#include <cstdio>
#include <string>

// Creates strName for binary writing, only if no file or folder of that name exists, so a file
// that is there is never replaced, and opened for this process alone. Returns nullptr with
// errno set on failure: EEXIST when the name is taken. Any thread.
std::FILE* CreateNewFile(const std::string& strName);
