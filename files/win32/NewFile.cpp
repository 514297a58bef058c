#include "files/NewFile.h"

// <windows.h> comes first, the shell's header builds on it.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/win32/Utf16.h"
#include "files/win32/FileErrno.h"

namespace {

Outcome Refused(const std::string& strName, int nError) {
    return Outcome::Failed(strName + ": " + std::strerror(nError), nError);
}

// The folders Controlled folder access guards unless the user changed the list.
const KNOWNFOLDERID* const GUARDED_FOLDERS[] = {&FOLDERID_Pictures, &FOLDERID_Documents,
                                                &FOLDERID_Videos,   &FOLDERID_Music,
                                                &FOLDERID_Desktop,  &FOLDERID_Favorites};

// Whether strPath lies inside the known folder, compared as Windows compares names.
bool IsInside(const std::wstring& strPath, const KNOWNFOLDERID& folderId) {
    PWSTR pszFolder = nullptr;
    // A folder that is missing still names where the path would be.
    if (FAILED(::SHGetKnownFolderPath(folderId, KF_FLAG_DONT_VERIFY, nullptr, &pszFolder))) {
        return false;
    }
    std::wstring strFolder(pszFolder);
    ::CoTaskMemFree(pszFolder);
    while (!strFolder.empty() && strFolder.back() == L'\\') {
        strFolder.pop_back();
    }
    const int nLength = static_cast<int>(strFolder.size());
    return nLength > 0 && strPath.size() > strFolder.size() && strPath[strFolder.size()] == L'\\' &&
           ::CompareStringOrdinal(strPath.c_str(), nLength, strFolder.c_str(), nLength, TRUE) ==
               CSTR_EQUAL;
}

// The running program's file name, which Windows Security lists.
std::wstring ProgramFileName() {
    std::wstring strPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD nLength =
            ::GetModuleFileNameW(nullptr, strPath.data(), static_cast<DWORD>(strPath.size()));
        if (nLength == 0) {
            return L"the program";
        }
        if (nLength < strPath.size()) {
            strPath.resize(nLength);
            break;
        }
        strPath.resize(strPath.size() * 2);
    }
    return strPath.substr(strPath.find_last_of(L"\\/") + 1);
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

// Controlled folder access refuses a program it does not trust with a plain "access denied",
// as a folder's permissions would; nothing tells the two apart, so this is worded as a hint.
std::string RefusedCreateHint(const std::string& strName, int nError) {
    if (nError != EACCES) {
        return {};
    }
    // Whole, with Windows' own separators, as the known folders are named.
    const std::filesystem::path given(ToUtf16(strName));
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(given, ec);
    const std::wstring strPath = (ec ? given : full).lexically_normal().make_preferred().wstring();
    for (const KNOWNFOLDERID* pFolder : GUARDED_FOLDERS) {
        if (IsInside(strPath, *pFolder)) {
            return "If Controlled folder access is on, allow " + ToUtf8(ProgramFileName()) +
                   " in Windows Security: Virus & threat protection, Ransomware protection, "
                   "Allow an app through Controlled folder access.";
        }
    }
    return {};
}
