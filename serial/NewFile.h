// Creating a file that must not exist yet, the way each platform can do it atomically.
#pragma once

#include <cstdio>
#include <string>

// Creates strName (UTF-8) for binary writing, only if no file or folder of that name exists, so
// a file that is there is never replaced. On Windows no other process may open it while it is
// written; on Linux another process can (nothing there locks a file against reading). Returns
// nullptr with errno set on failure: EEXIST when the name is taken. Any thread.
std::FILE* CreateNewFile(const std::string& strName);
