// Creating a file that must not exist yet, the way each platform can do it atomically.
#pragma once

#include <cstdio>
#include <string>

#include "base/Outcome.h"

// Creates strName (UTF-8) for binary writing, only if no file or folder of that name exists, so
// a file that is there is never replaced, and hands it over in *ppFile. On Windows no other
// process may open it while it is written; on Linux another process can (nothing there locks a
// file against reading). A failure leaves *ppFile null; its system code is an errno value on
// both systems, EEXIST when the name is taken. Any thread.
Outcome CreateNewFile(const std::string& strName, std::FILE** ppFile);

// A line for the user after a create of strName (UTF-8) that failed with the errno value
// nError, when the system may have refused it for a reason the user can lift; empty when there
// is none to give. Any thread.
std::string RefusedCreateHint(const std::string& strName, int nError);
