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

Bytes WithNumber(const Bytes& photo, std::uint32_t nNumber) {
    const Bytes payload = {'N',
                           'o',
                           static_cast<std::uint8_t>(nNumber >> 24),
                           static_cast<std::uint8_t>(nNumber >> 16),
                           static_cast<std::uint8_t>(nNumber >> 8),
                           static_cast<std::uint8_t>(nNumber)};
    return WithSegmentFirst(photo, 0xE2, payload);
}
