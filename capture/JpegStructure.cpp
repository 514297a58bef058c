#include "capture/JpegStructure.h"

namespace {
constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t STUFFED = 0x00;
constexpr std::uint8_t TEM = 0x01;
constexpr std::uint8_t RST0 = 0xD0;
constexpr std::uint8_t RST7 = 0xD7;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;

// Markers that stand alone, with no length after them.
constexpr bool IsStandalone(std::uint8_t nCode) {
    return nCode == TEM || (nCode >= RST0 && nCode <= RST7);
}
}  // namespace

EJpegStep CJpegStructure::NextSlow(std::uint8_t b) {
    switch (m_eState) {
        case EState::Marker:
            m_eState = b == MARKER ? EState::MarkerCode : EState::Plain;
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
    if (b == EOI) {
        return EJpegStep::End;
    }
    if (b == SOI || b == STUFFED) {
        m_eState = EState::Plain;
    } else if (IsStandalone(b)) {
        m_eState = EState::Marker;
    } else if (b != MARKER) {  // FF FF is fill before the code
        StartSegment(b);
    }
    return EJpegStep::Data;
}

EJpegStep CJpegStructure::OnEntropyMarker(std::uint8_t b) {
    if (b == EOI) {
        return EJpegStep::End;
    }
    if (b == SOI) {
        return EJpegStep::Restart;
    }
    if (b == STUFFED || IsStandalone(b)) {
        m_eState = EState::Entropy;
    } else if (b != MARKER) {
        StartSegment(b);
    }
    return EJpegStep::Data;
}

// The same pair rule as for a frame that never looked like JPEG: FF D9 ends it, with any
// number of FF before the D9.
EJpegStep CJpegStructure::OnPlain(std::uint8_t b) {
    if (m_eState == EState::PlainMarker && b == EOI) {
        return EJpegStep::End;
    }
    m_eState = b == MARKER ? EState::PlainMarker : EState::Plain;
    return EJpegStep::Data;
}

void CJpegStructure::StartSegment(std::uint8_t nCode) {
    m_bScanned = m_bScanned || nCode == SOS;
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
