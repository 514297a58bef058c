// Frames and files as the tests build and read them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// FF D8, nLength - 4 bytes of nFill, FF D9: all the assembler looks at.
inline Bytes MakeFrame(std::size_t nLength, std::uint8_t nFill) {
    Bytes frame(nLength, nFill);
    frame[0] = 0xFF;
    frame[1] = 0xD8;
    frame[nLength - 2] = 0xFF;
    frame[nLength - 1] = 0xD9;
    return frame;
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
