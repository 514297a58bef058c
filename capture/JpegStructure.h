// Follows a JPEG image's own structure, one byte at a time, so that a frame ends where the
// image ends.
#pragma once

#include <cstdint>

#include "capture/JpegMarkers.h"

// What one byte of an open frame means to it.
enum class EJpegStep : std::uint8_t {
    Data,     // the frame goes on
    End,      // the byte completes the image's end marker
    Restart,  // the D8 of a start marker where the image's coded data runs: the image's end was
              // lost, and a new image starts with this marker
};

// Reads one frame from just after its FF D8. A marker segment is skipped by its length (two
// bytes, big-endian, counting themselves), so whatever its payload holds, a thumbnail's own
// FF D8 ... FF D9 among it, is data. In the entropy-coded data after a scan header, FF 00 and
// the restart markers are data, FF FF is fill, FF D9 ends the image and any other marker starts
// a segment (a progressive image carries tables and further scans between its scans). Where a
// marker must come and something else comes, or a length is below 2, the frame is no JPEG
// image, and the plain rule holds for the rest of it: the next FF D9 ends it.
//
// Constant work per byte; no allocation.
class CJpegStructure {
public:
    // The frame's FF D8 has just come.
    void Start() {
        m_eState = EState::Marker;
        m_bScanned = false;
    }

    // Most of an image is coded data without FF, and most of a frame that is no JPEG image is
    // bytes other than FF: a byte that needs no more than this test.
    bool IsPlainData(std::uint8_t b) const { return TakesPlainData() && b != JPEG_MARKER; }
    // Every byte but FF is data now and leaves the state as it is: in entropy-coded data, and
    // under the plain rule unless an FF came last.
    bool TakesPlainData() const {
        return static_cast<unsigned>(m_eState) - static_cast<unsigned>(EState::Entropy) <= 1u;
    }

    EJpegStep Next(std::uint8_t b) { return IsPlainData(b) ? EJpegStep::Data : NextSlow(b); }

private:
    enum class EState : std::uint8_t {
        Marker,      // a marker's FF must come
        MarkerCode,  // FF came where a marker must; its code follows
        LengthHigh,  // a segment's length, first byte
        LengthLow,   // a segment's length, second byte
        Payload,     // inside a segment's payload
        // Side by side, so that TakesPlainData is one comparison.
        Entropy,        // entropy-coded data
        Plain,          // no JPEG image: only FF D9 counts
        EntropyMarker,  // FF came in entropy-coded data
        PlainMarker,    // FF came under the plain rule
    };

    EJpegStep NextSlow(std::uint8_t b);
    EJpegStep OnHeaderMarker(std::uint8_t b);
    EJpegStep OnEntropyMarker(std::uint8_t b);
    EJpegStep OnPlain(std::uint8_t b);
    void StartSegment(std::uint8_t nCode);
    void OnLengthLow(std::uint8_t b);
    void EndSegment();

    static_assert(static_cast<unsigned>(EState::Plain) ==
                  static_cast<unsigned>(EState::Entropy) + 1);

    EState m_eState = EState::Plain;
    // A scan has begun: a segment is followed by coded data or by the next marker, and a start
    // marker there means the image's end was lost.
    bool m_bScanned = false;
    // The segment's length while it is read, then the payload bytes still to come.
    std::int32_t m_nRemaining = 0;
};
