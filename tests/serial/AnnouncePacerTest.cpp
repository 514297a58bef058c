// When the reader announces: bytes that end an image at once, other bytes at most once a tick.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "serial/AnnouncePacer.h"

namespace {

using Clock = CAnnouncePacer::Clock;
using namespace std::chrono_literals;

class AnnouncePacerTest : public testing::Test {
protected:
    void SetUp() override { m_pacer.SetUrgentPair(0xFF, 0xD9); }

    // Feeds the bytes at the given time and announces when the pacer says so.
    bool Feed(const std::vector<std::uint8_t>& bytes, Clock::duration at) {
        const Clock::time_point now = m_start + at;
        const bool bNow = m_pacer.OnBytes(bytes.data(), bytes.size(), now);
        if (bNow) {
            m_pacer.Announced(now);
        }
        return bNow;
    }

    CAnnouncePacer m_pacer;
    const Clock::time_point m_start = Clock::now();
};

TEST_F(AnnouncePacerTest, FirstBytesAndImageEndsAreAnnouncedAtOnce) {
    EXPECT_TRUE(Feed({0x01, 0x02}, 0ms));
    EXPECT_FALSE(Feed({0x03}, 1ms));
    EXPECT_TRUE(Feed({0x04, 0xFF, 0xD9, 0x05}, 2ms));
    EXPECT_FALSE(Feed({0x06, 0xFF}, 3ms));
    EXPECT_TRUE(Feed({0xD9}, 4ms)) << "an end marker split across two reads";
    EXPECT_FALSE(Feed({0xFF, 0xFF, 0xD8}, 5ms));
    EXPECT_FALSE(m_pacer.OnBytes(nullptr, 0, m_start + 6ms));
}

// A steady stream without an end marker: one announcement per tick, and held-back bytes are
// due a tick after the last announcement, so the window never waits longer.
TEST_F(AnnouncePacerTest, SteadyStreamIsAnnouncedOncePerTickAndNeverLater) {
    int nAnnounced = 0;
    for (int nMs = 0; nMs < 1000; nMs += 2) {
        nAnnounced += Feed({0x11, 0x22}, std::chrono::milliseconds(nMs)) ? 1 : 0;
        const auto due = m_pacer.Due();
        if (due) {
            EXPECT_LE(*due - (m_start + std::chrono::milliseconds(nMs)), CAnnouncePacer::TICK);
        }
    }
    EXPECT_EQ(nAnnounced, 1000ms / CAnnouncePacer::TICK);
    ASSERT_TRUE(m_pacer.Due().has_value()) << "the last bytes were never announced";
    m_pacer.Announced(*m_pacer.Due());
    EXPECT_FALSE(m_pacer.Due().has_value());
}

TEST(AnnouncePacer, WithoutAnUrgentPairEveryReadIsAnnounced) {
    CAnnouncePacer pacer;
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(pacer.OnBytes(bytes.data(), bytes.size(), now));
        pacer.Announced(now);
    }
}

}  // namespace
