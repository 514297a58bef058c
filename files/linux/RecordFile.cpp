/*
 * Opens a recording's file exclusively and works on the bare descriptor, with no buffer of its own
 * and no file position to keep, since each write names its offset. CreateRecordFile passes the
 * descriptor to a CRecordFile, which owns it until Close or the destructor gives it up. A system
 * call that fails comes back as an Outcome with the path, the cause and the errno value. Close
 * does not sync, so data that must survive a power cut needs Sync first.
 */
#include "files/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

Outcome Refused(const std::string& strName, const char* pszCall, int nError) {
    return Outcome::Failed(strName + ": " + std::strerror(nError) + " (" + pszCall + ")", nError);
}

class CRecordFile : public IRecordFile {
public:
    CRecordFile(std::string strName, int nFd) : m_strName(std::move(strName)), m_nFd(nFd) {}
    // Only a descriptor that Close has not given up is closed here, and a failure is then lost.
    ~CRecordFile() override {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    CRecordFile(const CRecordFile&) = delete;
    CRecordFile& operator=(const CRecordFile&) = delete;

    // A write the kernel takes only in part (a disk that fills up) is asked for the rest, which
    // then tells why it cannot go on.
    Outcome Write(std::uint64_t nOffset, std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t nWritten =
                ::pwrite(m_nFd, bytes.data(), bytes.size(), static_cast<off_t>(nOffset));
            if (nWritten < 0) {
                // A signal came before any byte was written, so the same request is simply
                // repeated.
                if (errno == EINTR) {
                    continue;
                }
                return Refused(m_strName, "pwrite", errno);
            }
            // If 600 of 1000 bytes at offset 5000 were taken, the next round asks for 400 at 5600.
            bytes = bytes.subspan(static_cast<std::size_t>(nWritten));
            nOffset += static_cast<std::uint64_t>(nWritten);
        }
        return Outcome::Ok();
    }

    // The first sync brings the file's entry in its folder to the disk too: without it a power
    // cut in a film's first seconds can lose the whole film, synced data and all.
    Outcome Sync() override {
        if (::fdatasync(m_nFd) != 0) {
            return Refused(m_strName, "fdatasync", errno);
        }
        if (!m_bEntrySynced) {
            const std::string strFolder = FolderOf(m_strName);
            const int nFolder = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (nFolder < 0) {
                return Refused(strFolder, "open", errno);
            }
            const bool bSynced = ::fsync(nFolder) == 0;
            // Saved before close, which may set errno itself.
            const int nError = errno;
            ::close(nFolder);
            if (!bSynced) {
                return Refused(strFolder, "fsync", nError);
            }
            // Set only after success, so a folder sync that failed is tried again at the next
            // Sync.
            m_bEntrySynced = true;
        }
        return Outcome::Ok();
    }

    Outcome Truncate(std::uint64_t nSize) override {
        if (::ftruncate(m_nFd, static_cast<off_t>(nSize)) != 0) {
            return Refused(m_strName, "ftruncate", errno);
        }
        return Outcome::Ok();
    }

    Outcome Close() override {
        // Given up before closing, so a second Close succeeds without a call and the destructor
        // cannot close a number the system has since reused.
        const int nFd = std::exchange(m_nFd, -1);
        // Linux releases the descriptor even when close reports EINTR, so that is neither an error
        // nor retried.
        if (nFd >= 0 && ::close(nFd) != 0 && errno != EINTR) {
            return Refused(m_strName, "close", errno);
        }
        return Outcome::Ok();
    }

private:
    static std::string FolderOf(const std::string& strName) {
        // "films/a.avi" gives "films", "/a.avi" gives "/" and a bare "a.avi" gives ".".
        const std::size_t nSlash = strName.rfind('/');
        return nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : strName.substr(0, nSlash);
    }

    std::string m_strName;
    int m_nFd;
    bool m_bEntrySynced = false;
};

}  // namespace

Outcome CreateRecordFile(const std::string& strName, std::unique_ptr<IRecordFile>* ppFile) {
    ppFile->reset();
    const int nFd = ::open(strName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (nFd < 0) {
        return Outcome::Failed(strName + ": " + std::strerror(errno), errno);
    }
    *ppFile = std::make_unique<CRecordFile>(strName, nFd);
    return Outcome::Ok();
}
