/*
 * Creates a recording's file with CREATE_NEW and writes it through a Win32 handle, each write
 * carrying its own offset. CreateRecordFile passes the handle to a CRecordFile, which owns it
 * until Close or the destructor gives it up. Failures go through ErrnoFromWin32, so callers see
 * errno values and never a Windows code. Sync is the step that flushes to the disk; Close only
 * releases the handle.
 */
#include "files/RecordFile.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/win32/Utf16.h"
#include "files/win32/FileErrno.h"

namespace {

Outcome Refused(const std::string& strName, const char* pszCall, DWORD nError) {
    const int nErrno = ErrnoFromWin32(nError);
    return Outcome::Failed(strName + ": " + std::strerror(nErrno) + " (" + pszCall + ")", nErrno);
}

// Other programs may read the recording while it grows (a player, a copy), but not change it.
class CRecordFile : public IRecordFile {
public:
    CRecordFile(std::string strName, HANDLE hFile)
        : m_strName(std::move(strName)), m_hFile(hFile) {}
    ~CRecordFile() override {
        if (m_hFile != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_hFile);
        }
    }
    CRecordFile(const CRecordFile&) = delete;
    CRecordFile& operator=(const CRecordFile&) = delete;

    Outcome Write(std::uint64_t nOffset, std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            // The handle was opened without FILE_FLAG_OVERLAPPED, so this structure only supplies
            // the offset and WriteFile still returns when the write is done. Offset 5 GiB,
            // 0x140000000, splits into Offset 0x40000000 and OffsetHigh 1.
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(nOffset);
            at.OffsetHigh = static_cast<DWORD>(nOffset >> 32);
            // WriteFile counts in a DWORD, so a longer span goes in pieces of at most 1 GiB: 2.5
            // GiB takes three calls.
            const DWORD nAsked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD nWritten = 0;
            if (!::WriteFile(m_hFile, bytes.data(), nAsked, &nWritten, &at)) {
                return Refused(m_strName, "WriteFile", ::GetLastError());
            }
            // A success that took nothing would repeat this loop forever, so it is reported as a
            // full disk.
            if (nWritten == 0) {
                return Refused(m_strName, "WriteFile", ERROR_DISK_FULL);
            }
            bytes = bytes.subspan(nWritten);
            nOffset += nWritten;
        }
        return Outcome::Ok();
    }

    Outcome Sync() override {
        if (!::FlushFileBuffers(m_hFile)) {
            return Refused(m_strName, "FlushFileBuffers", ::GetLastError());
        }
        return Outcome::Ok();
    }

    Outcome Truncate(std::uint64_t nSize) override {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(nSize);
        // SetEndOfFile cuts at the file pointer, so the pointer has to move first. Later writes do
        // not depend on where it is left.
        if (!::SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN)) {
            return Refused(m_strName, "SetFilePointerEx", ::GetLastError());
        }
        if (!::SetEndOfFile(m_hFile)) {
            return Refused(m_strName, "SetEndOfFile", ::GetLastError());
        }
        return Outcome::Ok();
    }

    Outcome Close() override {
        // Given up before closing, so a second Close does nothing and the destructor cannot close
        // the handle again.
        const HANDLE hFile = std::exchange(m_hFile, INVALID_HANDLE_VALUE);
        if (hFile != INVALID_HANDLE_VALUE && !::CloseHandle(hFile)) {
            return Refused(m_strName, "CloseHandle", ::GetLastError());
        }
        return Outcome::Ok();
    }

private:
    std::string m_strName;
    HANDLE m_hFile;
};

}  // namespace

Outcome CreateRecordFile(const std::string& strName, std::unique_ptr<IRecordFile>* ppFile) {
    ppFile->reset();
    // A reader gets in only if its own open shares writing, because this handle already holds
    // write access.
    const HANDLE hFile = ::CreateFileW(ToUtf16(strName).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        // Read before GetFileAttributesW, which can replace the last error.
        const DWORD nError = ::GetLastError();
        const DWORD nAttributes = ::GetFileAttributesW(ToUtf16(strName).c_str());
        // A folder of that name makes the create fail with "access denied"; finding that the name
        // exists turns this into EEXIST.
        const int nErrno = nAttributes != INVALID_FILE_ATTRIBUTES ? EEXIST : ErrnoFromWin32(nError);
        return Outcome::Failed(strName + ": " + std::strerror(nErrno), nErrno);
    }
    *ppFile = std::make_unique<CRecordFile>(strName, hFile);
    return Outcome::Ok();
}
