#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tools/camsim/NoiseSource.h"

namespace {

TEST(NoiseSourceTest, HasTheLengthAskedAndNoFF) {
    CNoiseSource noise(12345);
    EXPECT_TRUE(noise.Make(0).empty());
    const std::vector<std::uint8_t> bytes = noise.Make(100000);
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xFF), 0);
    // Noise, not a constant: every other value turns up in that many bytes.
    std::array<bool, 255> seen{};
    for (const std::uint8_t b : bytes) {
        seen[b] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 255);
}

}  // namespace
