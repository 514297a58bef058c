// The numbers in the ports' names ("COM3"), where a number is really given: by Windows, which
// names its ports by it, and by the user's --port COM<n>. A port opens by its list entry's
// device, never by its number.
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
// 32 bits. The Windows list makes each entry's device of it, and moravik-capture finds the
// entry a --port COM<n> names by it.
std::int32_t PortNumberFromEntry(const std::string& strEntry);
