// Frames, line noise and files as the tests build and read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// FF D8, nLength - 4 pseudo-random bytes that hold no FF, FF D9: a frame with no marker inside,
// the same on every run and different for each seed. At least four bytes long.
Bytes MakeFrame(std::size_t nLength, std::uint64_t nSeed);

// Line noise: pseudo-random bytes, FF among them, that never hold FF D8 (which would open a
// frame no camera sent) and never end in FF (which would make the next byte a marker).
Bytes MakeNoise(std::size_t nLength, std::uint64_t nSeed);

void Append(Bytes& stream, const Bytes& part);

// The whole file; empty when it cannot be read.
Bytes ReadFileBytes(const std::filesystem::path& path);
// False when the file cannot be written whole.
bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
