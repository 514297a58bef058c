#include "capture/FrameAssembler.h"

namespace {
constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
}  // namespace

CFrameAssembler::CFrameAssembler() : m_pBuffer(new std::uint8_t[FRAME_BUFFER_SIZE]()) {}

PushResult CFrameAssembler::PushByte(std::uint8_t b) {
    PushResult result;
    // The copy comes before the marker tests, so a frame's length includes its closing FF D9.
    const bool bCopied = m_bReceiving && CopyByte(b, result);

    if (m_nPrevious == MARKER && b == SOI) {
        if (!m_bReceiving) {
            m_pBuffer[0] = MARKER;
            m_pBuffer[1] = SOI;
            m_nLength = 2;
            m_bReceiving = true;
        }
    } else if (m_nPrevious == MARKER && b == EOI && bCopied) {
        m_bReceiving = false;
        result.bFrameComplete = true;
    }
    m_nPrevious = b;
    return result;
}

// Stores b at the end of the frame. A byte that would not fit abandons the frame: it goes back
// to idle without completing, so a runaway frame never reaches the store or the preview.
bool CFrameAssembler::CopyByte(std::uint8_t b, PushResult& result) {
    if (m_nLength >= FRAME_BUFFER_SIZE) {
        m_bReceiving = false;
        m_nLength = 0;
        return false;
    }
    m_pBuffer[m_nLength++] = b;
    result.bProgress = true;
    result.nProgressPos = AdvanceProgress();
    return true;
}

// Adds 0.01 in double precision and keeps the sum in single precision; that rounding makes the
// positions repeat with a period of exactly 10,000 bytes.
std::int32_t CFrameAssembler::AdvanceProgress() {
    m_fProgress = static_cast<float>(static_cast<double>(m_fProgress) + 0.01);
    if (m_fProgress > 100.0f) {
        m_fProgress = 0.0f;
    }
    return static_cast<std::int32_t>(m_fProgress);
}
