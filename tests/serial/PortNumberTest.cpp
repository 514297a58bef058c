/*
 * Checks that a port entry's number is read as a signed decimal from the fourth character on,
 * stopping at the first character that does not fit, with 0 when no digits are found.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "serial/PortNumber.h"

// Numbers beyond 32 bits stop at the nearest limit instead of wrapping.
TEST(PortNumberFromEntry, ReadsTheNumberAfterThreeCharacters) {
    const struct {
        const char* entry;
        std::int32_t nPort;
    } cases[] = {
        {"COM3", 3},
        {"COM12", 12},
        {"COM3 (rfcomm0)", 3},
        {"COM", 0},
        {"CO", 0},
        {"", 0},
        {"COMX3", 0},
        {"COM 7", 7},
        {"COM-5", -5},
        {"COM+8x", 8},
        {"COM99999999999", 2147483647},
        {"COM-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortNumberFromEntry(c.entry), c.nPort) << c.entry;
    }
}
