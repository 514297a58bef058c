// How a camera says its picture is turned: the EXIF orientation tag, read from the picture's own
// bytes, for a preview whose decoder gives no metadata (Wine's).
#pragma once

#include <cstdint>
#include <span>

// The orientation tag (1 upright, 2 to 8 the flips and quarter turns) of the first EXIF block
// among the segments before the first scan; 0 without one. Every length is checked against the
// bytes, which came over a serial link. Any thread.
std::uint16_t ReadExifOrientation(std::span<const std::uint8_t> jpeg);
