// Finds JPEG frames in the camera's byte stream, one byte or one run at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "capture/JpegStructure.h"

// The largest frame the assembler keeps, its FF D8 and FF D9 included.
inline constexpr std::int32_t FRAME_BUFFER_SIZE = 327680;

// Eight bytes, so the result comes back in one register.
struct PushResult {
    std::int32_t nProgressPos = 0;  // 0 to 99; valid when bProgress
    bool bProgress = false;         // the byte was copied into the frame
    bool bFrameComplete = false;    // the byte closed a frame; GetFrameData/GetFrameLength give it
    bool bFrameStarted = false;     // the byte opened a frame, in place of an open one included
    bool bFrameDamaged = false;  // the byte closed a frame dropped for a line error (SetLineError)
};

// What a run of bytes did, as the PushByte results of its bytes would tell together.
struct PushRunResult {
    std::size_t nTaken = 0;         // the bytes taken, from the run's start
    std::int32_t nProgressPos = 0;  // the last copied byte's position; valid when bProgress
    bool bProgress = false;         // a byte was copied into the frame
    bool bFrameComplete = false;    // the last byte taken closed a frame
    bool bFrameStarted = false;     // a frame was opened, in place of an open one included
    bool bFrameDamaged = false;     // the last byte taken closed a frame dropped as damaged
};

// Turns the received byte stream into frames. FF D8 opens a frame, and every later byte is
// copied into it. From there the frame follows the JPEG image's own structure (CJpegStructure):
// marker segments are data whatever they hold, so a thumbnail's FF D8 ... FF D9 neither ends nor
// restarts anything, and the image's own FF D9 closes the frame. A frame whose bytes are no JPEG
// image closes at its next FF D9, with FF D8 as data. FF D8 in an image's coded data means its
// end was lost: that frame is dropped without a completion and a new one starts there.
//
// Bytes outside a frame, a stray FF D9 among them, are passed over. A frame that would outgrow
// the buffer is abandoned and never completes; the next FF D8 starts afresh.
//
// Window thread only; no locks, no allocation after construction.
class CFrameAssembler {
public:
    CFrameAssembler();

    PushResult PushByte(std::uint8_t b);
    // Takes bytes from pData as PushByte would take them one by one, up to nCount or the byte
    // that completes a frame, whichever comes first: the caller deals with the frame before it
    // hands in the rest; likewise up to the byte that closes a frame dropped as damaged. Plain
    // coded data is copied in blocks, so most of a picture costs no
    // call per byte.
    PushRunResult PushBytes(const std::uint8_t* pData, std::size_t nCount);
    // The stream broke off (the link was lost): an open frame is dropped without a completion,
    // and what comes next starts afresh. The progress value carries on.
    void DropFrame();
    // Whether the bytes handed in from now on came while the line reported an error (an overrun,
    // a framing error). An image with any such byte in it is dropped at its end without a
    // completion, counted as lost and as damaged: its bytes may be wrong though it ends well.
    void SetLineError(bool bLineError) {
        m_bLineError = bLineError;
        m_bFrameDamaged = m_bFrameDamaged || (bLineError && m_bReceiving);
    }
    // Images dropped as damaged since the last call; each is counted among the lost ones too.
    std::uint32_t TakeDamagedImages() { return std::exchange(m_nDamagedImages, 0); }
    // An image is under way: its FF D8 came, its end not yet.
    bool IsReceiving() const { return m_bReceiving; }
    // Images begun and never completed (their end lost, outgrown, dropped) since the last call.
    std::uint32_t TakeLostImages() { return std::exchange(m_nLostImages, 0); }

    // The frame buffer. After a completion it holds the completed frame, which stays valid
    // until the next PushByte or PushBytes.
    const std::uint8_t* GetFrameData() const { return m_pBuffer.get(); }
    std::int32_t GetFrameLength() const { return m_nLength; }

private:
    // Every byte that is not plain coded data of an open image.
    PushResult PushOther(std::uint8_t b);
    void StartFrame();
    void ReceiveByte(std::uint8_t b, PushResult& result);
    bool CopyByte(std::uint8_t b, PushResult& result);
    std::int32_t AdvanceProgress();
    // The position of the last of nCount copied bytes (nCount > 0).
    std::int32_t AdvanceProgress(std::size_t nCount);
    // Plain bytes from pData up to the next FF, copied into the open frame or passed over
    // outside one: how many.
    std::size_t SkimRun(const std::uint8_t* pData, std::size_t nCount, PushRunResult& result);

    std::unique_ptr<std::uint8_t[]> m_pBuffer;
    std::int32_t m_nLength = 0;
    bool m_bReceiving = false;
    CJpegStructure m_structure;
    std::uint8_t m_nPrevious = 0;
    std::uint32_t m_nLostImages = 0;
    std::uint32_t m_nDamagedImages = 0;
    bool m_bLineError = false;
    bool m_bFrameDamaged = false;  // the open frame holds bytes that came with a line error
    // Copied bytes since the progress value last started from 0. It belongs to the stream, not
    // to a frame: nothing resets it between frames.
    std::int32_t m_nProgressStep = 0;
};
