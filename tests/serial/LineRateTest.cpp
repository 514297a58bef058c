/*
 * Pins which texts parse to a rate, how far a device's actual rate may lie from the wanted one,
 * and that a rate can be usable without being standard: 250000 parses, yet is not listed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "serial/LineRate.h"

// 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, a rate accepted above, so the range
// must be checked before narrowing.
TEST(LineRateTest, OnlyAPositiveWholeNumberInRangeIsARate) {
    const struct {
        const char* pText;
        std::optional<std::uint32_t> nRate;
    } cases[] = {
        {"115200", 115200u},
        {"250000", 250000u},
        {"1", 1u},
        {"50000000", 50000000u},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"-9600", std::nullopt},
        {"+9600", std::nullopt},
        {"9600 ", std::nullopt},
        {"96OO", std::nullopt},
        {"0x2580", std::nullopt},
        {"50000001", std::nullopt},
        {"4294967297", std::nullopt},
        {"99999999999", std::nullopt},
        {"1e6", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pText);
        EXPECT_EQ(LineRate::Parse(c.pText), c.nRate);
    }
}

// 2941176 is about 2% below 3000000 and passes; 230400 is about 8% below 250000 and fails.
TEST(LineRateTest, ADeviceNearTheRateStillReadsEveryByte) {
    EXPECT_TRUE(LineRate::IsNear(115200, 115200));
    EXPECT_TRUE(LineRate::IsNear(921600, 923076));    // 13 MHz / 14: a common UART's nearest
    EXPECT_TRUE(LineRate::IsNear(3000000, 2941176));  // 50 MHz / 17
    EXPECT_FALSE(LineRate::IsNear(250000, 230400));
    EXPECT_FALSE(LineRate::IsNear(3000000, 0));
    EXPECT_FALSE(LineRate::IsNear(9600, 4294967295u));
}

TEST(LineRateTest, TheStandardRatesAreTheListedOnes) {
    EXPECT_TRUE(LineRate::IsStandard(LineRate::DEFAULT));
    EXPECT_TRUE(LineRate::IsStandard(3000000));
    EXPECT_FALSE(LineRate::IsStandard(250000));
}
