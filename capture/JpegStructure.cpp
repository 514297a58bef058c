#include "capture/JpegStructure.h"

namespace {

// Markers that stand alone, with no length after them.
constexpr bool IsStandalone(std::uint8_t nCode) {
    return nCode == JPEG_TEM || (nCode >= JPEG_RST0 && nCode <= JPEG_RST7);
}
}  // namespace

EJpegStep CJpegStructure::NextSlow(std::uint8_t b) {
    switch (m_eState) {
        case EState::Marker:
            m_eState = b == JPEG_MARKER ? EState::MarkerCode : EState::Plain;
            return EJpegStep::Data;
        case EState::MarkerCode:
            return OnHeaderMarker(b);
        case EState::LengthHigh:
            m_nRemaining = static_cast<std::int32_t>(b) << 8;
            m_eState = EState::LengthLow;
            return EJpegStep::Data;
        case EState::LengthLow:
            OnLengthLow(b);
            return EJpegStep::Data;
        case EState::Payload:
            if (--m_nRemaining == 0) {
                EndSegment();
            }
            return EJpegStep::Data;
        case EState::Entropy:  // b is FF: Next took every other byte
            m_eState = EState::EntropyMarker;
            return EJpegStep::Data;
        case EState::EntropyMarker:
            return OnEntropyMarker(b);
        case EState::Plain:
        case EState::PlainMarker:
            return OnPlain(b);
    }
    return EJpegStep::Data;
}

// Before the first scan. A second start marker or a stuffed byte here means no JPEG image.
EJpegStep CJpegStructure::OnHeaderMarker(std::uint8_t b) {
    if (b == JPEG_EOI) {
        return EJpegStep::End;
    }
    if (b == JPEG_SOI || b == JPEG_STUFFED) {
        m_eState = EState::Plain;
    } else if (IsStandalone(b)) {
        m_eState = EState::Marker;
    } else if (b != JPEG_MARKER) {  // FF FF is fill before the code
        StartSegment(b);
    }
    return EJpegStep::Data;
}

EJpegStep CJpegStructure::OnEntropyMarker(std::uint8_t b) {
    if (b == JPEG_EOI) {
        return EJpegStep::End;
    }
    if (b == JPEG_SOI) {
        return EJpegStep::Restart;
    }
    if (b == JPEG_STUFFED || IsStandalone(b)) {
        m_eState = EState::Entropy;
    } else if (b != JPEG_MARKER) {
        StartSegment(b);
    }
    return EJpegStep::Data;
}

// The same pair rule as for a frame that never looked like JPEG: FF D9 ends it, with any
// number of FF before the D9.
EJpegStep CJpegStructure::OnPlain(std::uint8_t b) {
    if (m_eState == EState::PlainMarker && b == JPEG_EOI) {
        return EJpegStep::End;
    }
    m_eState = b == JPEG_MARKER ? EState::PlainMarker : EState::Plain;
    return EJpegStep::Data;
}

void CJpegStructure::StartSegment(std::uint8_t nCode) {
    m_bScanned = m_bScanned || nCode == JPEG_SOS;
    m_eState = EState::LengthHigh;
}

void CJpegStructure::OnLengthLow(std::uint8_t b) {
    const std::int32_t nLength = m_nRemaining | b;
    if (nLength < 2) {
        m_eState = EState::Plain;
        return;
    }
    m_nRemaining = nLength - 2;
    if (m_nRemaining == 0) {
        EndSegment();
    } else {
        m_eState = EState::Payload;
    }
}

void CJpegStructure::EndSegment() {
    m_eState = m_bScanned ? EState::Entropy : EState::Marker;
}
