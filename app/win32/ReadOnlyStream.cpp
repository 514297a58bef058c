/*
 * Serves a block of memory it does not own as a COM stream that can be read but not changed. Read
 * and CopyTo take bytes from one shared position and move it on, Seek places it, and Clone makes a
 * second stream over the same bytes with its own position. The reference count governs the stream
 * object alone, which deletes itself when the last reference goes; the bytes are neither copied
 * nor freed with it.
 */
#include "app/win32/ReadOnlyStream.h"

#include <algorithm>
#include <cstring>
#include <new>

CReadOnlyStream::CReadOnlyStream(const std::uint8_t* pData, std::uint64_t nLength)
    : m_pData(pData), m_nLength(nLength) {}

HRESULT CReadOnlyStream::QueryInterface(REFIID riid, void** ppObject) {
    if (ppObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) ||
        IsEqualIID(riid, IID_IStream)) {
        *ppObject = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CReadOnlyStream::AddRef() {
    return ++m_nReferences;
}

ULONG CReadOnlyStream::Release() {
    // The count is kept in a local because the object, and m_nReferences with it, may be gone by
    // the return.
    const ULONG nLeft = --m_nReferences;
    if (nLeft == 0) {
        delete this;
    }
    return nLeft;
}

HRESULT CReadOnlyStream::Read(void* pBuffer, ULONG nBytes, ULONG* pRead) {
    if (pBuffer == nullptr && nBytes > 0) {
        return STG_E_INVALIDPOINTER;
    }
    // Seek may leave the position past the end, where the unsigned subtraction would wrap to a
    // huge count. With 10 bytes, position 8 leaves 2 and position 12 leaves 0.
    const std::uint64_t nLeft = m_nPosition < m_nLength ? m_nLength - m_nPosition : 0;
    // The minimum is taken in 64 bits and never exceeds nBytes, so the narrowing loses nothing.
    const auto nCount = static_cast<ULONG>(std::min<std::uint64_t>(nBytes, nLeft));
    if (nCount > 0) {
        std::memcpy(pBuffer, m_pData + m_nPosition, nCount);
    }
    m_nPosition += nCount;
    if (pRead != nullptr) {
        *pRead = nCount;
    }
    return S_OK;
}

HRESULT CReadOnlyStream::Write(const void* /*pBuffer*/, ULONG /*nBytes*/, ULONG* pWritten) {
    if (pWritten != nullptr) {
        *pWritten = 0;
    }
    return STG_E_ACCESSDENIED;
}

HRESULT CReadOnlyStream::Seek(LARGE_INTEGER nMove, DWORD nOrigin, ULARGE_INTEGER* pNewPosition) {
    std::int64_t nBase = 0;
    switch (nOrigin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            nBase = static_cast<std::int64_t>(m_nPosition);
            break;
        case STREAM_SEEK_END:
            nBase = static_cast<std::int64_t>(m_nLength);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    // With 10 bytes, STREAM_SEEK_END and a move of -4 give 6; a move of -11 gives -1, which is
    // refused and leaves the position as it was.
    const std::int64_t nTarget = nBase + nMove.QuadPart;
    if (nTarget < 0) {
        return STG_E_INVALIDFUNCTION;
    }
    m_nPosition = static_cast<std::uint64_t>(nTarget);  // past the end reads nothing
    if (pNewPosition != nullptr) {
        pNewPosition->QuadPart = m_nPosition;
    }
    return S_OK;
}

HRESULT CReadOnlyStream::SetSize(ULARGE_INTEGER /*nNewSize*/) {
    return STG_E_ACCESSDENIED;
}

HRESULT CReadOnlyStream::CopyTo(IStream* pTarget, ULARGE_INTEGER nBytes, ULARGE_INTEGER* pRead,
                                ULARGE_INTEGER* pWritten) {
    if (pTarget == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    const std::uint64_t nLeft = m_nPosition < m_nLength ? m_nLength - m_nPosition : 0;
    const std::uint64_t nCount = std::min<std::uint64_t>(nBytes.QuadPart, nLeft);
    std::uint64_t nDone = 0;
    HRESULT hr = S_OK;
    while (nDone < nCount && SUCCEEDED(hr)) {
        // Write takes a 32-bit count, so a long copy goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls.
        const auto nChunk = static_cast<ULONG>(std::min<std::uint64_t>(nCount - nDone, 1u << 30));
        ULONG nChunkWritten = 0;
        hr = pTarget->Write(m_pData + m_nPosition + nDone, nChunk, &nChunkWritten);
        nDone += nChunkWritten;
        // A target that reports success but takes too little ends the loop; one that took nothing
        // would otherwise be asked for ever.
        if (SUCCEEDED(hr) && nChunkWritten < nChunk) {
            hr = STG_E_MEDIUMFULL;
        }
    }
    m_nPosition += nCount;  // read as far as asked, whatever the target took
    if (pRead != nullptr) {
        pRead->QuadPart = nCount;
    }
    if (pWritten != nullptr) {
        pWritten->QuadPart = nDone;
    }
    return hr;
}

HRESULT CReadOnlyStream::Commit(DWORD /*nFlags*/) {
    return S_OK;  // nothing is ever changed
}

HRESULT CReadOnlyStream::Revert() {
    return S_OK;
}

HRESULT CReadOnlyStream::LockRegion(ULARGE_INTEGER /*nOffset*/, ULARGE_INTEGER /*nBytes*/,
                                    DWORD /*nLockType*/) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT CReadOnlyStream::UnlockRegion(ULARGE_INTEGER /*nOffset*/, ULARGE_INTEGER /*nBytes*/,
                                      DWORD /*nLockType*/) {
    return STG_E_INVALIDFUNCTION;
}

// The stream has no name: pwcsName is always null.
HRESULT CReadOnlyStream::Stat(STATSTG* pStat, DWORD /*nFlags*/) {
    if (pStat == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    *pStat = STATSTG{};
    pStat->type = STGTY_STREAM;
    pStat->cbSize.QuadPart = m_nLength;
    pStat->grfMode = STGM_READ | STGM_SHARE_DENY_WRITE;
    return S_OK;
}

HRESULT CReadOnlyStream::Clone(IStream** ppClone) {
    if (ppClone == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    // Without nothrow a failed allocation would leave as an exception, where a COM caller expects
    // an HRESULT.
    auto* pClone = new (std::nothrow) CReadOnlyStream(m_pData, m_nLength);
    if (pClone == nullptr) {
        *ppClone = nullptr;
        return E_OUTOFMEMORY;
    }
    // The constructor starts at 0, so the place is carried over; afterwards the two positions move
    // independently.
    pClone->m_nPosition = m_nPosition;
    *ppClone = pClone;
    return S_OK;
}
