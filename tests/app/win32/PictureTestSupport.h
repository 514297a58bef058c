// Test pictures and colour checks shared by the preview's tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> ReadTestFile(const char* pszPath) {
    std::ifstream file(pszPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// quadrants_64x48.jpg: red top left, green top right, blue bottom left, yellow bottom right.
inline constexpr COLORREF TOP_LEFT = RGB(255, 0, 0);
inline constexpr COLORREF TOP_RIGHT = RGB(0, 255, 0);
inline constexpr COLORREF BOTTOM_LEFT = RGB(0, 0, 255);
inline constexpr COLORREF BOTTOM_RIGHT = RGB(255, 255, 0);

// JPEG colours come back close, not exact.
inline bool IsNear(COLORREF actual, COLORREF expected) {
    return std::abs(GetRValue(actual) - GetRValue(expected)) < 48 &&
           std::abs(GetGValue(actual) - GetGValue(expected)) < 48 &&
           std::abs(GetBValue(actual) - GetBValue(expected)) < 48;
}

inline std::string Describe(COLORREF colour) {
    return "RGB(" + std::to_string(GetRValue(colour)) + ", " + std::to_string(GetGValue(colour)) +
           ", " + std::to_string(GetBValue(colour)) + ")";
}
