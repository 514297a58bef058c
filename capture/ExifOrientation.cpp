/*
 * Walks a JPEG's segments up to the first scan, and in the first APP1 segment that begins with the
 * Exif mark hands the TIFF structure to OrientationInTiff. That reads the byte order, follows the
 * offset to the first directory and searches its 12-byte entries. Whatever does not fit in the
 * bytes ends the search with 0.
 */
#include "capture/ExifOrientation.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::uint16_t ORIENTATION_TAG = 274;

std::uint32_t ReadBig(const std::uint8_t* p, int nBytes) {
    std::uint32_t n = 0;
    for (int i = 0; i < nBytes; ++i) {
        n = (n << 8) | p[i];
    }
    return n;
}

// The orientation tag of the TIFF structure in an EXIF block's nLength bytes at p; 0 without.
std::uint16_t OrientationInTiff(const std::uint8_t* p, std::size_t nLength) {
    if (nLength < 8 || (p[0] != p[1]) || (p[0] != 'I' && p[0] != 'M')) {
        return 0;
    }
    const bool bLittle = p[0] == 'I';
    auto read = [&](std::size_t nAt, int nBytes) -> std::uint32_t {
        if (!bLittle) {
            return ReadBig(p + nAt, nBytes);
        }
        std::uint32_t n = 0;
        for (int i = nBytes - 1; i >= 0; --i) {
            n = (n << 8) | p[nAt + static_cast<std::size_t>(i)];
        }
        return n;
    };
    // Offsets in a TIFF structure count from its byte order mark, which is why p starts after the
    // Exif mark.
    const std::size_t nIfd = read(4, 4);
    if (nIfd + 2 > nLength) {
        return 0;
    }
    const std::size_t nEntries = read(nIfd, 2);
    for (std::size_t i = 0; i < nEntries; ++i) {
        const std::size_t nEntry = nIfd + 2 + i * 12;
        if (nEntry + 12 > nLength) {
            return 0;
        }
        if (read(nEntry, 2) == ORIENTATION_TAG && read(nEntry + 2, 2) == 3) {  // a SHORT
            // A SHORT sits in the first two of the value field's four bytes, in either byte order.
            return static_cast<std::uint16_t>(read(nEntry + 8, 2));
        }
    }
    return 0;
}

}  // namespace

std::uint16_t ReadExifOrientation(std::span<const std::uint8_t> jpeg) {
    const std::uint8_t* pData = jpeg.data();
    const std::size_t nLength = jpeg.size();
    std::size_t nAt = 2;  // past FF D8
    while (nAt + 4 <= nLength && pData[nAt] == 0xFF && pData[nAt + 1] != 0xDA) {
        const std::size_t nSegment = ReadBig(pData + nAt + 2, 2);
        if (nSegment < 2 || nAt + 2 + nSegment > nLength) {
            return 0;
        }
        const std::uint8_t* pPayload = pData + nAt + 4;
        const std::size_t nPayload = nSegment - 2;
        static constexpr std::uint8_t EXIF[] = {'E', 'x', 'i', 'f', 0, 0};
        if (pData[nAt + 1] == 0xE1 && nPayload >= sizeof(EXIF) &&
            std::equal(EXIF, EXIF + sizeof(EXIF), pPayload)) {
            return OrientationInTiff(pPayload + sizeof(EXIF), nPayload - sizeof(EXIF));
        }
        // A segment's length counts its own two bytes but not the marker: a length of 16 moves on
        // by 18.
        nAt += 2 + nSegment;
    }
    return 0;
}
