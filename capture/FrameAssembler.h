// Finds JPEG frames in the camera's byte stream, one byte at a time.
#pragma once

#include <cstdint>
#include <memory>

// The largest frame the assembler keeps, its FF D8 and FF D9 included.
inline constexpr std::int32_t FRAME_BUFFER_SIZE = 327680;

// The one byte that asks the camera for one JPEG image.
inline constexpr std::uint8_t CMD_CAPTURE = 0x10;

// Eight bytes, so the result comes back in one register.
struct PushResult {
    std::int32_t nProgressPos = 0;  // 0 to 99; valid when bProgress
    bool bProgress = false;         // the byte was copied into the frame
    bool bFrameComplete = false;    // the byte closed a frame; GetFrameData/GetFrameLength give it
};

// Turns the received byte stream into frames. FF D8 opens a frame, every later byte is copied,
// and FF D9 closes it. Bytes outside a frame, a stray FF D9 among them, are passed over. A frame
// that would outgrow the buffer is abandoned and never completes; the next FF D8 starts afresh.
//
// Window thread only; no locks, no allocation after construction.
class CFrameAssembler {
public:
    CFrameAssembler();

    PushResult PushByte(std::uint8_t b);

    // The frame buffer. After a completion it holds the completed frame, which stays valid
    // until the next PushByte.
    const std::uint8_t* GetFrameData() const { return m_pBuffer.get(); }
    std::int32_t GetFrameLength() const { return m_nLength; }

private:
    bool CopyByte(std::uint8_t b, PushResult& result);
    std::int32_t AdvanceProgress();

    std::unique_ptr<std::uint8_t[]> m_pBuffer;
    std::int32_t m_nLength = 0;
    bool m_bReceiving = false;
    std::uint8_t m_nPrevious = 0;
    // Copied bytes since the progress value last started from 0. It belongs to the stream, not
    // to a frame: nothing resets it between frames.
    std::int32_t m_nProgressStep = 0;
};
