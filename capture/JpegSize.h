// A JPEG picture's size, as its frame header gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct PictureSize {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    bool operator==(const PictureSize&) const = default;
};

// Follows the marker segments from FF D8 to the first frame header (SOF0 to SOF15, whichever
// coding); nothing when the bytes are no JPEG image or end before it, or the header says 0.
// Any thread.
std::optional<PictureSize> ReadJpegSize(std::span<const std::uint8_t> jpeg);
