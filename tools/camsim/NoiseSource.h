// The junk sent between images, like a camera's start-up chatter on a real line.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// One thread at a time.
class CNoiseSource {
public:
    // nSeed makes the bytes repeatable.
    explicit CNoiseSource(std::uint32_t nSeed);

    // nLength random bytes from 0x00 to 0xFE. Without 0xFF no pair of them, and no last byte
    // with the image's first, can look like the start or the end of a JPEG.
    std::vector<std::uint8_t> Make(std::int32_t nLength);

private:
    std::mt19937 m_engine;
};
