// The EXIF thumbnail a camera puts at the front of its pictures: an APP1 segment right after
// FF D8 holding a small JPEG of the same picture, with its own FF D8 ... FF D9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Stateless; any thread may call.
class CExifThumbnail {
public:
    // The thumbnail fits in this box, keeps the picture's shape and is never larger than it.
    static constexpr std::int32_t MAX_WIDTH = 40;
    static constexpr std::int32_t MAX_HEIGHT = 30;
    // The whole segment, marker included, stays below what its sixteen-bit length can say.
    static constexpr std::size_t MAX_SEGMENT_SIZE = 65534;
    // Where the TIFF structure starts: after the marker, the length and "Exif\0\0".
    static constexpr std::size_t TIFF_START = 10;

    // The APP1 segment, marker included, wrapping thumbnail (a whole JPEG). Throws
    // std::runtime_error when it would not fit in a segment.
    static std::vector<std::uint8_t> MakeSegment(const std::vector<std::uint8_t>& thumbnail);

    // Inserts a segment holding a thumbnail of jpeg right after its FF D8. Bytes that do not
    // start with FF D8 are left as they are and false returned. Throws std::runtime_error when
    // the picture cannot be decoded.
    static bool AddTo(std::vector<std::uint8_t>& jpeg);
};
