// A full disk, as far as the store can tell: every file of the process may grow to a limit, and
// a write past it stops short with EFBIG.
#pragma once

#include <cstdint>

// In force from construction to destruction, for the whole process; the signal that would end
// the process at the limit is ignored meanwhile. IsInForce() is false where the system has no
// such limit (Windows); the caller then skips. Test thread only.
class CFileSizeLimit {
public:
    // Throws std::system_error naming the call that failed.
    explicit CFileSizeLimit(std::uint64_t nBytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    bool IsInForce() const { return m_bInForce; }

private:
    bool m_bInForce = false;
    std::uint64_t m_nOldLimit = 0;
    void (*m_pOldHandler)(int) = nullptr;
};
