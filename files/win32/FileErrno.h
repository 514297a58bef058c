// A file call's system error as the errno value both platforms report a file's failure with.
#pragma once

#include <windows.h>

// Codes without an errno counterpart read as EIO.
int ErrnoFromWin32(DWORD nError);
