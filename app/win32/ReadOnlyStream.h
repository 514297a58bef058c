// A frame's bytes offered as an IStream, in place: the picture decoder reads the frame buffer
// itself, without a copy.
#pragma once

#include <objidl.h>

#include <atomic>
#include <cstdint>

// Reads, seeks and reports its size; refuses every change. The bytes must stay valid and
// unchanged while any reference to the stream lives. Created with one reference, which the
// creator releases. One thread at a time.
class CReadOnlyStream final : public IStream {
public:
    CReadOnlyStream(const std::uint8_t* pData, std::uint64_t nLength);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ISequentialStream: a read past the end gives what is left, S_OK and a short count.
    HRESULT STDMETHODCALLTYPE Read(void* pBuffer, ULONG nBytes, ULONG* pRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pBuffer, ULONG nBytes, ULONG* pWritten) override;

    // IStream
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER nMove, DWORD nOrigin,
                                   ULARGE_INTEGER* pNewPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER nNewSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* pTarget, ULARGE_INTEGER nBytes, ULARGE_INTEGER* pRead,
                                     ULARGE_INTEGER* pWritten) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD nFlags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER nOffset, ULARGE_INTEGER nBytes,
                                         DWORD nLockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER nOffset, ULARGE_INTEGER nBytes,
                                           DWORD nLockType) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* pStat, DWORD nFlags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** ppClone) override;

private:
    ~CReadOnlyStream() = default;  // through Release only

    std::atomic<ULONG> m_nReferences{1};
    const std::uint8_t* m_pData;
    std::uint64_t m_nLength;
    std::uint64_t m_nPosition = 0;
};
