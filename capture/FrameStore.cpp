#include "capture/FrameStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "capture/FileFailure.h"
#include "capture/NumberedNames.h"
#include "capture/Utf8Path.h"
#include "files/NewFile.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A file or folder the system would not make: what to do about it may be the system's to say.
Outcome Refused(const std::filesystem::path& path, int nErrno) {
    return FileFailure::ImageRefused(Utf8(path), std::strerror(nErrno),
                                     RefusedCreateHint(Utf8(path), nErrno), nErrno);
}

// A file that stopped short would look like a picture to anyone browsing the folder; it goes,
// and if it cannot, the user is told that as well.
Outcome RemoveAfter(const std::filesystem::path& path, int nErrno) {
    std::string strCause = std::strerror(nErrno);
    std::error_code ec;
    if (!std::filesystem::remove(path, ec)) {
        strCause += "; the partial file could not be removed: ";
        strCause += ec ? ec.message() : std::strerror(ENOENT);
    }
    return FileFailure::Image(Utf8(path), strCause, nErrno);
}

}  // namespace

CFrameStore::CFrameStore(std::filesystem::path folder, CFileNameTemplate nameTemplate,
                         LocalClock localTime)
    : m_folder(std::move(folder)),
      m_nameTemplate(std::move(nameTemplate)),
      m_localTime(std::move(localTime)) {}

std::optional<std::tm> CFrameStore::SystemLocalTime() {
    const std::time_t nNow = std::time(nullptr);
    const std::tm* pLocal = nNow == static_cast<std::time_t>(-1) ? nullptr : std::localtime(&nNow);
    if (pLocal == nullptr) {
        return std::nullopt;
    }
    return *pLocal;
}

void CFrameStore::SetFolder(std::filesystem::path folder) {
    m_folder = std::move(folder);
    m_bCounted = false;
    m_bFolderLookedAt = false;
    m_strLastBaseName.reset();
}

void CFrameStore::MakeWhenMissing(std::filesystem::path folder) {
    m_ownFolder = std::move(folder);
    m_bFolderLookedAt = false;
}

// Only the last part: a parent that has gone (an unplugged drive, a Pictures folder that moved)
// is reported with the path rather than made again where nobody looks.
Outcome CFrameStore::MakeFolderIfItsOurs() {
    if (m_bFolderLookedAt || m_folder != m_ownFolder) {
        return Outcome::Ok();
    }
    std::error_code ec;
    std::filesystem::create_directory(m_folder, ec);
    if (ec) {
        const std::error_condition cause = ec.default_error_condition();
        return Refused(m_folder, cause.category() == std::generic_category() ? cause.value() : EIO);
    }
    m_bFolderLookedAt = true;
    return Outcome::Ok();
}

std::string CFrameStore::FileName(std::int32_t nNumber) {
    static const CFileNameTemplate DEFAULT_NAME;
    return DEFAULT_NAME.Format(nNumber, std::tm{});
}

void CFrameStore::CountOnFromSavedImages() {
    if (const std::optional<std::int32_t> nHighest = HighestNumberIn(m_folder, m_nameTemplate)) {
        m_nNextNumber = NumberAfter(*nHighest);
    }
}

std::int32_t CFrameStore::TakeNumber() {
    const std::int32_t nNumber = m_nNextNumber;
    m_nNextNumber = NumberAfter(nNumber);
    return nNumber;
}

SinkReply CFrameStore::Take(CompletedPicture& picture) {
    const std::vector<std::uint8_t>& bytes = *picture.pBytes;
    Outcome saved = SaveFrame(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    if (!saved) {
        return {std::move(saved), EVideoAsk::Hold};
    }
    picture.saved = CompletedPicture::Saved{m_nLastNumber, m_strLastPath};
    return {};
}

Outcome CFrameStore::SaveFrame(const std::uint8_t* bytes, std::int32_t length) {
    std::optional<std::tm> localTime = std::tm{};
    if (m_nameTemplate.UsesTime()) {
        localTime = m_localTime();
        if (!localTime) {
            return FileFailure::Image(Utf8(m_folder / Utf8Path(m_nameTemplate.GetText())),
                                      "the system's clock gives no local time", 0);
        }
    }
    if (m_nameTemplate.HasNumber()) {
        // Once per run: a run saves thousands of images, and a listing per save would grow with
        // them.
        if (!m_bCounted) {
            m_bCounted = true;
            CountOnFromSavedImages();
        }
    } else if (std::string strBaseName = m_nameTemplate.Format(0, *localTime);
               strBaseName != m_strLastBaseName) {
        // A name of its own needs no number; within one name, the numbers tried stay used up.
        m_strLastBaseName = std::move(strBaseName);
        m_nNextNumber = 0;
    }
    if (Outcome made = MakeFolderIfItsOurs(); !made) {
        return made;
    }
    std::int32_t nNumber = 0;
    std::filesystem::path path;
    FilePtr pFile;
    // Exclusive create: a picture that is there keeps its file, even one that appeared since the
    // folder was looked at, and we take the next number that is free.
    for (;;) {
        nNumber = TakeNumber();
        path = m_folder / Utf8Path(m_nameTemplate.Format(nNumber, *localTime));
        std::FILE* pCreated = nullptr;
        const Outcome created = CreateNewFile(Utf8(path), &pCreated);
        pFile.reset(pCreated);
        if (created) {
            break;
        }
        if (created.nSystemCode != EEXIST) {
            return Refused(path, created.nSystemCode);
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
            return RemoveAfter(path, nError);
        }
    }
    errno = 0;
    if (std::fclose(pFile.release()) != 0) {
        return RemoveAfter(path, errno != 0 ? errno : EIO);
    }
    m_nLastNumber = nNumber;
    m_strLastPath = Utf8(path);
    return Outcome::Ok();
}
