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

    // Most of an image is coded data without FF: a byte that needs no more than this test.
    bool IsCodedData(std::uint8_t b) const { return InCodedData() && b != JPEG_MARKER; }
    // Every byte but FF is coded data now, and leaves the state as it is.
    bool InCodedData() const { return m_eState == EState::Entropy; }

    EJpegStep Next(std::uint8_t b) { return IsCodedData(b) ? EJpegStep::Data : NextSlow(b); }

private:
    enum class EState : std::uint8_t {
        Marker,         // a marker's FF must come
        MarkerCode,     // FF came where a marker must; its code follows
        LengthHigh,     // a segment's length, first byte
        LengthLow,      // a segment's length, second byte
        Payload,        // inside a segment's payload
        Entropy,        // entropy-coded data
        EntropyMarker,  // FF came in entropy-coded data
        Plain,          // no JPEG image: only FF D9 counts
        PlainMarker,    // FF came under the plain rule
    };

    EJpegStep NextSlow(std::uint8_t b);
    EJpegStep OnHeaderMarker(std::uint8_t b);
    EJpegStep OnEntropyMarker(std::uint8_t b);
    EJpegStep OnPlain(std::uint8_t b);
    void StartSegment(std::uint8_t nCode);
    void OnLengthLow(std::uint8_t b);
    void EndSegment();

    EState m_eState = EState::Plain;
    // A scan has begun: a segment is followed by coded data or by the next marker, and a start
    // marker there means the image's end was lost.
    bool m_bScanned = false;
    // The segment's length while it is read, then the payload bytes still to come.
    std::int32_t m_nRemaining = 0;
};
