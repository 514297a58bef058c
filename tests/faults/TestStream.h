// Byte streams the fault tests send as the camera.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TestStream {

using Bytes = std::vector<std::uint8_t>;

// FF D8, nLength - 4 pseudo-random bytes that hold no FF, FF D9: a frame with no marker inside,
// different for each seed.
Bytes MakeFrame(std::size_t nLength, std::uint64_t nSeed);

// Line noise: pseudo-random bytes, FF among them, that never hold FF D8 (which would open a
// frame no camera sent) and never end in FF (which would make the next byte a marker).
Bytes MakeNoise(std::size_t nLength, std::uint64_t nSeed);

void Append(Bytes& stream, const Bytes& part);

}  // namespace TestStream
