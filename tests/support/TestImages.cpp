#include "support/TestImages.h"

#include <string>

namespace {

// FF D8, then the segment (marker, big-endian length that counts itself, payload), then the
// rest of the photo.
Bytes WithSegmentFirst(const Bytes& photo, std::uint8_t nMarker, const Bytes& payload) {
    const std::size_t nLength = payload.size() + 2;
    Bytes image = {0xFF,
                   0xD8,
                   0xFF,
                   nMarker,
                   static_cast<std::uint8_t>(nLength >> 8),
                   static_cast<std::uint8_t>(nLength & 0xFF)};
    Append(image, payload);
    image.insert(image.end(), photo.begin() + 2, photo.end());
    return image;
}

}  // namespace

Bytes ReadTestImage(const char* pszName) {
    return ReadFileBytes(std::string(MORAVIK_TEST_DATA "/") + pszName);
}

Bytes WithExifThumbnail(const Bytes& photo, const Bytes& thumbnail) {
    Bytes payload = {'E', 'x', 'i', 'f', 0x00, 0x00};
    Append(payload, thumbnail);
    return WithSegmentFirst(photo, 0xE1, payload);
}

Bytes WithExifOrientation(const Bytes& photo, std::uint16_t nOrientation, bool bLittleEndian) {
    // Each number in the block's byte order.
    auto number = [bLittleEndian](std::uint32_t n, int nBytes) {
        Bytes bytes;
        for (int i = 0; i < nBytes; ++i) {
            const int nShift = 8 * (bLittleEndian ? i : nBytes - 1 - i);
            bytes.push_back(static_cast<std::uint8_t>(n >> nShift));
        }
        return bytes;
    };
    // The TIFF header, then its first IFD at offset 8: one entry (tag 274, type SHORT, count 1,
    // the value in the first two of four bytes) and no next IFD.
    const std::uint8_t nOrder = bLittleEndian ? 'I' : 'M';
    Bytes payload = {'E', 'x', 'i', 'f', 0x00, 0x00, nOrder, nOrder};
    for (const Bytes& field :
         {number(42, 2), number(8, 4), number(1, 2), number(274, 2), number(3, 2), number(1, 4),
          number(nOrientation, 2), number(0, 2), number(0, 4)}) {
        Append(payload, field);
    }
    return WithSegmentFirst(photo, 0xE1, payload);
}

Bytes WithNumber(const Bytes& photo, std::uint32_t nNumber) {
    const Bytes payload = {'N',
                           'o',
                           static_cast<std::uint8_t>(nNumber >> 24),
                           static_cast<std::uint8_t>(nNumber >> 16),
                           static_cast<std::uint8_t>(nNumber >> 8),
                           static_cast<std::uint8_t>(nNumber)};
    return WithSegmentFirst(photo, 0xE2, payload);
}
