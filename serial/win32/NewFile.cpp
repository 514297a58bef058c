#include "serial/NewFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "serial/win32/FileErrno.h"
#include "serial/win32/Utf16.h"

namespace {

Outcome Refused(const std::string& strName, int nError) {
    return Outcome::Failed(strName + ": " + std::strerror(nError), nError);
}

}  // namespace

// The C runtime that mingw-w64 links by default ignores fopen's "x", so the exclusive create is
// done here: CREATE_NEW fails on a name that is taken instead of truncating the file.
Outcome CreateNewFile(const std::string& strName, std::FILE** ppFile) {
    *ppFile = nullptr;
    const HANDLE hFile = ::CreateFileW(ToUtf16(strName).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        const DWORD nError = ::GetLastError();
        // A folder of that name answers "access denied"; the name is taken all the same.
        const DWORD nAttributes = ::GetFileAttributesW(ToUtf16(strName).c_str());
        return Refused(strName,
                       nAttributes != INVALID_FILE_ATTRIBUTES ? EEXIST : ErrnoFromWin32(nError));
    }
    const int nFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_WRONLY | _O_BINARY);
    if (nFd < 0) {
        ::CloseHandle(hFile);
        return Refused(strName, EMFILE);
    }
    errno = 0;
    *ppFile = ::_fdopen(nFd, "wb");
    if (*ppFile == nullptr) {
        const int nError = errno != 0 ? errno : EMFILE;
        ::_close(nFd);  // closes the handle too
        return Refused(strName, nError);
    }
    return Outcome::Ok();
}
