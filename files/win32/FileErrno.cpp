/*
 * Maps groups of Windows error codes to one errno value each, so the exact Windows code is lost to
 * the caller.
 */
#include "files/win32/FileErrno.h"

#include <cerrno>

int ErrnoFromWin32(DWORD nError) {
    switch (nError) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        // CRecordFile::Write also passes ERROR_DISK_FULL itself, for a write that took no bytes.
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        default:
            return EIO;
    }
}
