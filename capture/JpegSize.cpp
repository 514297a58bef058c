#include "capture/JpegSize.h"

#include <cstddef>

#include "capture/JpegMarkers.h"

namespace {

// SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool IsFrameHeader(std::uint8_t nCode) {
    return nCode >= 0xC0 && nCode <= 0xCF && nCode != 0xC4 && nCode != 0xC8 && nCode != 0xCC;
}

std::int32_t BigEndian16(std::span<const std::uint8_t> bytes, std::size_t nAt) {
    return (bytes[nAt] << 8) | bytes[nAt + 1];
}

}  // namespace

std::optional<PictureSize> ReadJpegSize(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != JPEG_MARKER || jpeg[1] != JPEG_SOI) {
        return std::nullopt;
    }
    std::size_t nAt = 2;
    // Each segment: FF, its code (fill FFs before it allowed), two bytes of length, payload.
    while (nAt + 4 <= jpeg.size()) {
        if (jpeg[nAt] != JPEG_MARKER) {
            return std::nullopt;
        }
        const std::uint8_t nCode = jpeg[nAt + 1];
        if (nCode == JPEG_MARKER) {
            ++nAt;
            continue;
        }
        const std::int32_t nLength = BigEndian16(jpeg, nAt + 2);
        if (nLength < 2 || nCode == JPEG_EOI || nCode == JPEG_SOS) {
            return std::nullopt;
        }
        if (IsFrameHeader(nCode)) {
            // Length, precision, height, width.
            if (nAt + 9 > jpeg.size()) {
                return std::nullopt;
            }
            const PictureSize size{BigEndian16(jpeg, nAt + 7), BigEndian16(jpeg, nAt + 5)};
            if (size.nWidth == 0 || size.nHeight == 0) {
                return std::nullopt;
            }
            return size;
        }
        nAt += 2 + static_cast<std::size_t>(nLength);
    }
    return std::nullopt;
}
