// The orientation a camera writes into its picture, read from bytes that came over a serial
// link: found where it is, and 0 for whatever is cut, malformed or not there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/ExifOrientation.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& bytes, std::uint32_t nValue, int nSize, bool bLittle) {
    for (int i = 0; i < nSize; ++i) {
        const int nShift = 8 * (bLittle ? i : nSize - 1 - i);
        bytes.push_back(static_cast<std::uint8_t>(nValue >> nShift));
    }
}

// A TIFF structure whose first directory holds one entry: tag, type, count 1, value.
Bytes Tiff(bool bLittle, std::uint16_t nTag, std::uint16_t nType, std::uint16_t nValue,
           std::uint32_t nDirectoryAt = 8, std::uint16_t nEntries = 1) {
    Bytes tiff = bLittle ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    Append(tiff, 42, 2, bLittle);
    Append(tiff, nDirectoryAt, 4, bLittle);
    Append(tiff, nEntries, 2, bLittle);
    Append(tiff, nTag, 2, bLittle);
    Append(tiff, nType, 2, bLittle);
    Append(tiff, 1, 4, bLittle);
    Append(tiff, nValue, 2, bLittle);
    Append(tiff, 0, 2, bLittle);
    return tiff;
}

// A marker segment: FF, its marker, its length (which counts itself) and its payload.
Bytes Segment(std::uint8_t nMarker, const Bytes& payload) {
    Bytes segment = {0xFF, nMarker};
    Append(segment, static_cast<std::uint32_t>(payload.size() + 2), 2, false);
    // Byte by byte: GCC 12 takes a range insert here for a read past an empty vector.
    for (const std::uint8_t nByte : payload) {
        segment.push_back(nByte);
    }
    return segment;
}

Bytes Exif(const Bytes& tiff) {
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, payload);
}

Bytes Jpeg(const std::vector<Bytes>& segments) {
    Bytes jpeg = {0xFF, 0xD8};
    for (const Bytes& segment : segments) {
        jpeg.insert(jpeg.end(), segment.begin(), segment.end());
    }
    const Bytes rest = {0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0xD9};
    jpeg.insert(jpeg.end(), rest.begin(), rest.end());
    return jpeg;
}

TEST(ExifOrientationTest, FoundWhereTheCameraWroteItAndZeroOtherwise) {
    constexpr std::uint16_t TAG = 274;
    constexpr std::uint16_t SHORT = 3;
    const Bytes jfif = Segment(0xE0, {'J', 'F', 'I', 'F', 0});
    Bytes cut = Jpeg({Exif(Tiff(true, TAG, SHORT, 6))});
    cut.resize(20);
    Bytes afterScan = Jpeg({});
    const Bytes late = Exif(Tiff(true, TAG, SHORT, 6));
    afterScan.insert(afterScan.begin() + 6, late.begin(), late.end());
    struct Case {
        std::string strName;
        Bytes jpeg;
        std::uint16_t nExpected;
    };
    const std::vector<Case> cases = {
        {"little-endian", Jpeg({Exif(Tiff(true, TAG, SHORT, 6))}), 6},
        {"big-endian", Jpeg({Exif(Tiff(false, TAG, SHORT, 3))}), 3},
        {"after a JFIF segment", Jpeg({jfif, Exif(Tiff(true, TAG, SHORT, 8))}), 8},
        {"no EXIF block", Jpeg({jfif}), 0},
        {"another tag", Jpeg({Exif(Tiff(true, 275, SHORT, 6))}), 0},
        {"not a SHORT", Jpeg({Exif(Tiff(true, TAG, 4, 6))}), 0},
        {"neither II nor MM", Jpeg({Exif({'I', 'M', 42, 0, 8, 0, 0, 0, 0, 0})}), 0},
        {"directory past the end", Jpeg({Exif(Tiff(true, TAG, SHORT, 6, 4000))}), 0},
        {"more entries than bytes", Jpeg({Exif(Tiff(true, 275, SHORT, 6, 8, 900))}), 0},
        {"cut inside the block", cut, 0},
        {"after the scan", afterScan, 0},
        {"two bytes", {0xFF, 0xD8}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadExifOrientation(c.jpeg), c.nExpected) << c.strName;
    }
}

}  // namespace
