// The JPEG marker bytes the capture pipeline looks for.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t JPEG_MARKER = 0xFF;   // every marker begins with it
inline constexpr std::uint8_t JPEG_STUFFED = 0x00;  // FF 00: an FF of coded data
inline constexpr std::uint8_t JPEG_TEM = 0x01;
inline constexpr std::uint8_t JPEG_RST0 = 0xD0;
inline constexpr std::uint8_t JPEG_RST7 = 0xD7;
inline constexpr std::uint8_t JPEG_SOI = 0xD8;  // FF D8 starts an image
inline constexpr std::uint8_t JPEG_EOI = 0xD9;  // FF D9 ends it
inline constexpr std::uint8_t JPEG_SOS = 0xDA;
