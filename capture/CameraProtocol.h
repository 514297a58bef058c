// What the program says to the camera, and all it says: one byte for each picture it wants.
// The camera answers with one JPEG image, FF D8 ... FF D9.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t CMD_CAPTURE = 0x10;
