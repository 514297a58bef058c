#include "capture/FrameStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "capture/FileError.h"
#include "serial/NewFile.h"

namespace {

constexpr std::int32_t NUMBER_MAX = std::numeric_limits<std::int32_t>::max();

struct FileCloser {
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// UTF-8 on every platform, as the error box and the program's lines expect; a folder name
// outside the system's code page would not survive string().
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string strPath = path.u8string();
    return std::string(strPath.begin(), strPath.end());
}

[[noreturn]] void RaiseFileError(const std::filesystem::path& path, const std::string& strCause) {
    throw CFileError(Utf8(path), strCause);
}

[[noreturn]] void RaiseFileError(const std::filesystem::path& path, int nErrno) {
    RaiseFileError(path, std::strerror(nErrno));
}

// A file that stopped short would look like a picture to anyone browsing the folder; it goes,
// and if it cannot, the user is told that as well.
[[noreturn]] void RemoveAndRaise(const std::filesystem::path& path, int nErrno) {
    std::string strCause = std::strerror(nErrno);
    std::error_code ec;
    if (!std::filesystem::remove(path, ec)) {
        strCause += "; the partial file could not be removed: ";
        strCause += ec ? ec.message() : std::strerror(ENOENT);
    }
    RaiseFileError(path, strCause);
}

bool StartsWith(std::basic_string_view<std::filesystem::path::value_type> strName,
                std::string_view strPrefix) {
    if (strName.size() < strPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < strPrefix.size(); ++i) {
        if (strName[i] != static_cast<unsigned char>(strPrefix[i])) {
            return false;
        }
    }
    return true;
}

// The number in a name exactly as FileName writes it, or -1 for any other name. Works on the
// system's own characters (UTF-16 on Windows), so no name can fail to convert.
std::int32_t NumberInName(std::basic_string_view<std::filesystem::path::value_type> strName) {
    constexpr std::string_view PREFIX = "Moravik_";
    constexpr std::string_view SUFFIX = ".jpg";
    if (strName.size() <= PREFIX.size() + SUFFIX.size() || !StartsWith(strName, PREFIX) ||
        !StartsWith(strName.substr(strName.size() - SUFFIX.size()), SUFFIX)) {
        return -1;
    }
    const auto strDigits =
        strName.substr(PREFIX.size(), strName.size() - PREFIX.size() - SUFFIX.size());
    if (strDigits.size() > 1 && strDigits[0] == '0') {
        return -1;
    }
    std::int64_t nValue = 0;
    for (const auto c : strDigits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        nValue = nValue * 10 + (c - '0');
        if (nValue > NUMBER_MAX) {
            return -1;
        }
    }
    return static_cast<std::int32_t>(nValue);
}

}  // namespace

CFrameStore::CFrameStore(std::filesystem::path folder) : m_folder(std::move(folder)) {}

void CFrameStore::SetFolder(std::filesystem::path folder) {
    m_folder = std::move(folder);
    m_bCounted = false;
}

std::string CFrameStore::FileName(std::int32_t nNumber) {
    return "Moravik_" + std::to_string(nNumber) + ".jpg";
}

void CFrameStore::CountOnFromSavedImages() {
    std::error_code ec;
    std::int32_t nHighest = -1;
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::int32_t nNumber = NumberInName(it->path().filename().native());
        if (nNumber > nHighest) {
            nHighest = nNumber;
        }
    }
    if (ec) {
        return;
    }
    // Past the last number there is none to follow; 0 then, passing over the names in use.
    m_nNextNumber = nHighest == NUMBER_MAX ? 0 : nHighest + 1;
}

std::int32_t CFrameStore::TakeNumber() {
    const std::int32_t nNumber = m_nNextNumber;
    m_nNextNumber = nNumber == NUMBER_MAX ? 0 : nNumber + 1;
    return nNumber;
}

bool CFrameStore::SaveFrame(const std::uint8_t* bytes, std::int32_t length) {
    // Once per run: a run saves thousands of images, and a listing per save would grow with them.
    if (!m_bCounted) {
        m_bCounted = true;
        CountOnFromSavedImages();
    }
    std::int32_t nNumber = 0;
    std::filesystem::path path;
    FilePtr pFile;
    // Exclusive create: a picture that is there keeps its file, even one that appeared since the
    // folder was looked at, and we take the next number that is free.
    for (;;) {
        nNumber = TakeNumber();
        path = m_folder / FileName(nNumber);
        errno = 0;
        pFile.reset(CreateNewFile(Utf8(path)));
        if (pFile) {
            break;
        }
        if (errno != EEXIST) {
            RaiseFileError(path, errno != 0 ? errno : EIO);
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
            RemoveAndRaise(path, nError);
        }
    }
    errno = 0;
    if (std::fclose(pFile.release()) != 0) {
        RemoveAndRaise(path, errno != 0 ? errno : EIO);
    }
    m_nLastNumber = nNumber;
    m_strLastPath = Utf8(path);
    return true;
}
