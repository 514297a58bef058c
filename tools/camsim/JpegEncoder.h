// RGB pixels to a baseline JPEG in memory, through libjpeg.
#pragma once

#include <cstdint>
#include <vector>

// Stateless; any thread may call.
class CJpegEncoder {
public:
    // pRgb holds nWidth * nHeight pixels of three bytes, row after row. Throws
    // std::runtime_error with libjpeg's message when encoding fails.
    static std::vector<std::uint8_t> Encode(const std::uint8_t* pRgb, std::int32_t nWidth,
                                            std::int32_t nHeight, int nQuality);
};
