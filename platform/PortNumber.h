// The port numbers a serial port can be opened by, on every platform.
#pragma once

#include <cstdint>

inline constexpr std::int32_t MIN_PORT = 1;
inline constexpr std::int32_t MAX_PORT = 1024;

inline constexpr bool IsValidPortNumber(std::int32_t nPort) {
    return nPort >= MIN_PORT && nPort <= MAX_PORT;
}
