// The port numbers a serial port can be opened by, on every platform, and how a port's name
// gives its number.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::int32_t MIN_PORT = 1;
inline constexpr std::int32_t MAX_PORT = 1024;

inline constexpr bool IsValidPortNumber(std::int32_t nPort) {
    return nPort >= MIN_PORT && nPort <= MAX_PORT;
}

// The number after "COM" in a port's name or a port list entry ("COM12" and "COM12 (ttyUSB0)"
// give 12): the text after its first three characters, read as a signed decimal number with
// leading blanks skipped, up to the first other character; 0 when it has no digits, clamped to
// 32 bits. Windows names its ports by it, and moravik-capture reads a --port COM<n> by it.
std::int32_t PortNumberFromEntry(const std::string& strEntry);
