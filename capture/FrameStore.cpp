#include "capture/FrameStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "capture/FileError.h"
#include "platform/NewFile.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string FullPath(const std::string& strName) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    if (ec) {
        return strName;
    }
    // UTF-8 on every platform, as the error box expects; a folder name outside the system's
    // code page would not survive string().
    const std::u8string strPath = (dir / strName).u8string();
    return std::string(strPath.begin(), strPath.end());
}

[[noreturn]] void RaiseFileError(const std::string& strName, int nErrno) {
    throw CFileError(FullPath(strName), std::strerror(nErrno));
}

}  // namespace

std::string CFrameStore::FileName(std::int32_t nNumber) {
    return "Moravik_" + std::to_string(nNumber) + ".jpg";
}

bool CFrameStore::SaveFrame(const std::uint8_t* bytes, std::int32_t length) {
    std::string strName;
    FilePtr pFile;
    // Exclusive create: a picture from an earlier run keeps its file, and we take the next
    // number that is free.
    for (;;) {
        strName = FileName(m_nNextNumber++);
        errno = 0;
        pFile.reset(CreateNewFile(strName));
        if (pFile) {
            break;
        }
        if (errno != EEXIST) {
            RaiseFileError(strName, errno != 0 ? errno : EIO);
        }
    }
    // Unbuffered, so the frame goes to the system in one write straight from the frame buffer.
    std::setvbuf(pFile.get(), nullptr, _IONBF, 0);

    const std::size_t nLength = length > 0 ? static_cast<std::size_t>(length) : 0;
    if (nLength > 0) {
        errno = 0;
        const std::size_t nWritten = std::fwrite(bytes, 1, nLength, pFile.get());
        if (nWritten != nLength) {
            // A short write without an errno is a full disk.
            const int nError = errno != 0 ? errno : ENOSPC;
            pFile.reset();
            RaiseFileError(strName, nError);
        }
    }
    errno = 0;
    if (std::fclose(pFile.release()) != 0) {
        RaiseFileError(strName, errno != 0 ? errno : EIO);
    }
    return true;
}
