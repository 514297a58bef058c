// Files a recording is written into, for tests: in memory, or a real one that a full disk cuts
// short.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/Outcome.h"
#include "files/IRecordFile.h"

// Holds writes up while shut, as a stalled USB stick does. A write waits ten seconds at the most,
// so a test whose writer never gets past it ends, and TimedOut tells.
class CWriteGate {
public:
    void Shut() { Set(false); }
    void Open() { Set(true); }
    void Pass() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_bOpen; })) {
            m_bTimedOut = true;
        }
    }
    bool TimedOut() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_bTimedOut;
    }

private:
    void Set(bool bOpen) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_bOpen = bOpen;
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bOpen = true;
    bool m_bTimedOut = false;
};

// What the files of one test hold, by name; shared with the files, which may outlive a test's
// view of them.
struct MemoryDisk {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::map<std::string, int> syncs;
    // Bytes all files together may hold; past it a write stops short, as on a full disk.
    std::uint64_t nCapacity = UINT64_MAX;
    CWriteGate gate;                 // every write passes it
    std::set<std::string> refusing;  // files whose growth is refused, whatever the room

    // CreateRecordFile's stand-in: a name that is taken is refused with EEXIST.
    static auto Creator(const std::shared_ptr<MemoryDisk>& pDisk);

    std::uint64_t Used() const {
        std::uint64_t nUsed = 0;
        for (const auto& [strName, bytes] : files) {
            nUsed += bytes.size();
        }
        return nUsed;
    }
};

class CMemoryRecordFile : public IRecordFile {
public:
    CMemoryRecordFile(std::shared_ptr<MemoryDisk> pDisk, std::string strName)
        : m_pDisk(std::move(pDisk)), m_strName(std::move(strName)) {}

    // Growth that does not fit is written as far as it fits, then refused.
    Outcome Write(std::uint64_t nOffset, std::span<const std::uint8_t> bytes) override {
        m_pDisk->gate.Pass();
        std::vector<std::uint8_t>& file = m_pDisk->files[m_strName];
        const std::uint64_t nEnd = nOffset + bytes.size();
        const std::uint64_t nGrowth = nEnd > file.size() ? nEnd - file.size() : 0;
        const std::uint64_t nFree =
            m_pDisk->nCapacity - std::min(m_pDisk->nCapacity, m_pDisk->Used());
        const std::uint64_t nRoom = m_pDisk->refusing.count(m_strName) > 0 ? 0 : nFree;
        const std::uint64_t nFits =
            nGrowth <= nRoom ? bytes.size() : bytes.size() - (nGrowth - nRoom);
        if (nOffset + nFits > file.size()) {
            file.resize(static_cast<std::size_t>(nOffset + nFits));
        }
        std::copy_n(bytes.begin(), static_cast<std::size_t>(nFits),
                    file.begin() + static_cast<std::ptrdiff_t>(nOffset));
        return nFits == bytes.size() ? Outcome::Ok()
                                     : Outcome::Failed(m_strName + ": full", ENOSPC);
    }
    Outcome Sync() override {
        ++m_pDisk->syncs[m_strName];
        return Outcome::Ok();
    }
    Outcome Truncate(std::uint64_t nSize) override {
        m_pDisk->files[m_strName].resize(static_cast<std::size_t>(nSize));
        return Outcome::Ok();
    }
    Outcome Close() override { return Outcome::Ok(); }

private:
    std::shared_ptr<MemoryDisk> m_pDisk;
    std::string m_strName;
};

inline auto MemoryDisk::Creator(const std::shared_ptr<MemoryDisk>& pDisk) {
    return [pDisk](const std::string& strName, std::unique_ptr<IRecordFile>* ppFile) {
        if (pDisk->files.count(strName) > 0) {
            return Outcome::Failed(strName + ": exists", EEXIST);
        }
        pDisk->files[strName];
        *ppFile = std::make_unique<CMemoryRecordFile>(pDisk, strName);
        return Outcome::Ok();
    };
}

// The rows of a CSV table after its header, each split at its commas.
inline std::vector<std::vector<std::string>> CsvRows(const std::vector<std::uint8_t>& table) {
    std::vector<std::vector<std::string>> rows;
    std::string strLine;
    bool bHeader = true;
    for (const std::uint8_t b : table) {
        if (b != '\n') {
            strLine += static_cast<char>(b);
            continue;
        }
        if (!std::exchange(bHeader, false)) {
            std::vector<std::string> fields(1);
            for (const char c : strLine) {
                if (c == ',') {
                    fields.emplace_back();
                } else {
                    fields.back().push_back(c);
                }
            }
            rows.push_back(fields);
        }
        strLine.clear();
    }
    return rows;
}

// A file of the system whose disk holds nCapacity bytes of it: a write past them goes in as far
// as they reach, then fails as a full disk does.
class CCappedRecordFile : public IRecordFile {
public:
    CCappedRecordFile(std::unique_ptr<IRecordFile> pFile, std::uint64_t nCapacity)
        : m_pFile(std::move(pFile)), m_nCapacity(nCapacity) {}

    Outcome Write(std::uint64_t nOffset, std::span<const std::uint8_t> bytes) override {
        const std::uint64_t nRoom = nOffset >= m_nCapacity ? 0 : m_nCapacity - nOffset;
        const std::size_t nFits =
            static_cast<std::size_t>(std::min<std::uint64_t>(nRoom, bytes.size()));
        if (nFits > 0) {
            if (Outcome written = m_pFile->Write(nOffset, bytes.first(nFits)); !written) {
                return written;
            }
        }
        return nFits == bytes.size() ? Outcome::Ok() : Outcome::Failed("full", ENOSPC);
    }
    Outcome Sync() override { return m_pFile->Sync(); }
    Outcome Truncate(std::uint64_t nSize) override { return m_pFile->Truncate(nSize); }
    Outcome Close() override { return m_pFile->Close(); }

private:
    std::unique_ptr<IRecordFile> m_pFile;
    std::uint64_t m_nCapacity;
};
