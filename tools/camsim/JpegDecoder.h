// A JPEG in memory to RGB pixels, through libjpeg: for the thumbnails camsim adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedPicture {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::vector<std::uint8_t> rgb;  // three bytes a pixel, row after row
};

// Stateless; any thread may call.
class CJpegDecoder {
public:
    // The whole picture at its own size. Throws std::runtime_error with libjpeg's message when
    // the bytes are not a JPEG it can decode.
    static DecodedPicture Decode(const std::uint8_t* pJpeg, std::size_t nSize);

    // As Decode, but reduced by libjpeg as far as it can (down to an eighth) while staying at
    // least nMinWidth x nMinHeight, which is far cheaper for a thumbnail of a large picture.
    static DecodedPicture DecodeReduced(const std::uint8_t* pJpeg, std::size_t nSize,
                                        std::int32_t nMinWidth, std::int32_t nMinHeight);
};
