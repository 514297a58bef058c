#include "capture/FrameAssembler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "capture/JpegMarkers.h"

namespace {

// The progress value: each copied byte adds 0.01 in double precision and keeps the sum in
// single precision; above 100 it starts again from exactly 0.
constexpr float NextProgress(float fProgress) {
    const float fNext = static_cast<float>(static_cast<double>(fProgress) + 0.01);
    return fNext > 100.0f ? 0.0f : fNext;
}

// Starting again from exactly 0 makes the positions periodic. The step at which the value
// first wraps is found at compile time, so the table below is the rule itself, not a copy.
constexpr std::int32_t ProgressPeriod() {
    float fProgress = 0.0f;
    std::int32_t nStep = 0;
    do {
        fProgress = NextProgress(fProgress);
        ++nStep;
    } while (fProgress != 0.0f);
    return nStep;
}
constexpr std::int32_t PROGRESS_PERIOD = ProgressPeriod();
static_assert(PROGRESS_PERIOD == 10000);

// Position of the n-th copied byte of each period; a lookup keeps the per-byte cost free of the
// float-to-double chain, which otherwise bounds the assembler's speed.
constexpr std::array<std::uint8_t, PROGRESS_PERIOD> MakeProgressPositions() {
    std::array<std::uint8_t, PROGRESS_PERIOD> positions{};
    float fProgress = 0.0f;
    for (std::uint8_t& nPosition : positions) {
        fProgress = NextProgress(fProgress);
        nPosition = static_cast<std::uint8_t>(static_cast<std::int32_t>(fProgress));
    }
    return positions;
}
constexpr std::array<std::uint8_t, PROGRESS_PERIOD> PROGRESS_POSITIONS = MakeProgressPositions();

// How many bytes from pData come before the first FF (nCount when none does).
std::size_t LengthBeforeMarker(const std::uint8_t* pData, std::size_t nCount) {
    const void* pMarker = std::memchr(pData, JPEG_MARKER, nCount);
    return pMarker != nullptr
               ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(pMarker) - pData)
               : nCount;
}
}  // namespace

CFrameAssembler::CFrameAssembler() : m_pBuffer(new std::uint8_t[FRAME_BUFFER_SIZE]()) {}

PushResult CFrameAssembler::PushByte(std::uint8_t b) {
    // Most bytes are an image's coded data: they are copied here, with nothing else to decide
    // and no call, as the assembler sees every received byte.
    if (m_bReceiving && m_structure.IsPlainData(b) && m_nLength < FRAME_BUFFER_SIZE) {
        m_pBuffer[m_nLength++] = b;
        m_nPrevious = b;
        return PushResult{AdvanceProgress(), true, false};
    }
    return PushOther(b);
}

// Between the plain stretches, each byte goes through PushByte, which keeps every rule in one
// place; the stretches are where the time goes.
PushRunResult CFrameAssembler::PushBytes(const std::uint8_t* pData, std::size_t nCount) {
    PushRunResult result;
    std::size_t nPos = 0;
    while (nPos < nCount) {
        nPos += SkimRun(pData + nPos, nCount - nPos, result);
        if (nPos == nCount) {
            break;
        }
        const PushResult byte = PushByte(pData[nPos++]);
        if (byte.bProgress) {
            result.bProgress = true;
            result.nProgressPos = byte.nProgressPos;
        }
        result.bFrameStarted = result.bFrameStarted || byte.bFrameStarted;
        if (byte.bFrameComplete || byte.bFrameDamaged) {
            result.bFrameComplete = byte.bFrameComplete;
            result.bFrameDamaged = byte.bFrameDamaged;
            break;
        }
    }
    result.nTaken = nPos;
    return result;
}

// Inside an image's coded data, or a frame under the plain rule, every byte but FF is copied
// and changes no state, up to the buffer's end, where PushByte abandons the frame. Outside a frame
// only FF D8 counts, so bytes before the next FF are passed over, unless the byte before them was
// an FF: the first may be its D8.
std::size_t CFrameAssembler::SkimRun(const std::uint8_t* pData, std::size_t nCount,
                                     PushRunResult& result) {
    std::size_t nPlain = 0;
    if (m_bReceiving) {
        if (!m_structure.TakesPlainData()) {
            return 0;
        }
        const std::size_t nRoom = static_cast<std::size_t>(FRAME_BUFFER_SIZE - m_nLength);
        nPlain = LengthBeforeMarker(pData, std::min(nCount, nRoom));
        if (nPlain == 0) {
            return 0;
        }
        std::memcpy(&m_pBuffer[static_cast<std::size_t>(m_nLength)], pData, nPlain);
        m_nLength += static_cast<std::int32_t>(nPlain);
        result.bProgress = true;
        result.nProgressPos = AdvanceProgress(nPlain);
    } else {
        if (m_nPrevious == JPEG_MARKER) {
            return 0;
        }
        nPlain = LengthBeforeMarker(pData, nCount);
        if (nPlain == 0) {
            return 0;
        }
    }
    m_nPrevious = pData[nPlain - 1];
    return nPlain;
}

void CFrameAssembler::DropFrame() {
    m_nLostImages += m_bReceiving ? 1 : 0;
    m_bReceiving = false;
    m_bFrameDamaged = false;
    m_nLength = 0;
    m_nPrevious = 0;
}

PushResult CFrameAssembler::PushOther(std::uint8_t b) {
    PushResult result;
    if (m_bReceiving) {
        ReceiveByte(b, result);
    }
    // Also right after a frame was abandoned on this byte, as before frames followed the image.
    if (!m_bReceiving && m_nPrevious == JPEG_MARKER && b == JPEG_SOI) {
        StartFrame();
        result.bFrameStarted = true;
    }
    m_nPrevious = b;
    return result;
}

// The FF of a start marker is never copied, so the start writes the whole marker itself; the
// D8 gets no progress position.
void CFrameAssembler::StartFrame() {
    m_pBuffer[0] = JPEG_MARKER;
    m_pBuffer[1] = JPEG_SOI;
    m_nLength = 2;
    m_bReceiving = true;
    m_bFrameDamaged = m_bLineError;
    m_structure.Start();
}

// The copy comes before the end, so a frame's length includes its closing FF D9, and an end
// that does not fit the buffer completes nothing.
void CFrameAssembler::ReceiveByte(std::uint8_t b, PushResult& result) {
    const EJpegStep step = m_structure.Next(b);
    if (step == EJpegStep::Restart) {
        ++m_nLostImages;
        StartFrame();
        result.bFrameStarted = true;
    } else if (CopyByte(b, result) && step == EJpegStep::End) {
        m_bReceiving = false;
        if (m_bFrameDamaged) {
            ++m_nLostImages;
            ++m_nDamagedImages;
            m_nLength = 0;
            result.bFrameDamaged = true;
        } else {
            result.bFrameComplete = true;
        }
    }
}

// Stores b at the end of the frame. A byte that would not fit abandons the frame: it goes back
// to idle without completing, so a runaway frame never reaches the store or the preview.
bool CFrameAssembler::CopyByte(std::uint8_t b, PushResult& result) {
    if (m_nLength >= FRAME_BUFFER_SIZE) {
        ++m_nLostImages;
        m_bReceiving = false;
        m_nLength = 0;
        return false;
    }
    m_pBuffer[m_nLength++] = b;
    result.bProgress = true;
    result.nProgressPos = AdvanceProgress();
    return true;
}

std::int32_t CFrameAssembler::AdvanceProgress() {
    const std::int32_t nPosition = PROGRESS_POSITIONS[m_nProgressStep];
    if (++m_nProgressStep == PROGRESS_PERIOD) {
        m_nProgressStep = 0;
    }
    return nPosition;
}

std::int32_t CFrameAssembler::AdvanceProgress(std::size_t nCount) {
    constexpr std::size_t PERIOD = PROGRESS_PERIOD;
    const std::size_t nLast = (static_cast<std::size_t>(m_nProgressStep) + nCount - 1) % PERIOD;
    m_nProgressStep = static_cast<std::int32_t>((nLast + 1) % PERIOD);
    return PROGRESS_POSITIONS[nLast];
}
