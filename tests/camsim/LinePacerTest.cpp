#include <gtest/gtest.h>

#include <chrono>

#include "tools/camsim/LinePacer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(LinePacerTest, BytesAllowedFollowTenBitsPerByte) {
    struct Case {
        std::int64_t nBaud;
        nanoseconds elapsed;
        std::int64_t nBytes;
    };
    const Case cases[] = {
        {115200, nanoseconds(0), 0},
        {115200, nanoseconds(-5), 0},
        {115200, seconds(1), 11520},
        {115200, milliseconds(500), 5760},
        {115200, milliseconds(1), 11},    // 11.52 rounds down
        {115200, nanoseconds(86805), 0},  // one byte takes 86,806 ns
        {115200, nanoseconds(86806), 1},
        {115200, seconds(3600), 41472000},
        {3000000, seconds(1), 300000},
        {3000000, milliseconds(1), 300},
        {3000000, nanoseconds(3333), 0},
        {3000000, nanoseconds(3334), 1},
        {3000000, seconds(7 * 24 * 3600), 181440000000},  // a week does not overflow
        {9600, milliseconds(2500), 2400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLinePacer(c.nBaud).BytesAllowed(c.elapsed), c.nBytes)
            << c.nBaud << " baud after " << c.elapsed.count() << " ns";
    }
}

TEST(LinePacerTest, TimeForIsTheFirstMomentTheBytesAreAllowed) {
    for (const std::int64_t nBaud : {9600, 115200, 921600, 3000000}) {
        const CLinePacer pacer(nBaud);
        for (const std::int64_t nBytes : {1, 2, 7, 64, 1000, 11520, 327680}) {
            const nanoseconds when = pacer.TimeFor(nBytes);
            EXPECT_EQ(pacer.BytesAllowed(when), nBytes) << nBaud << " baud, " << nBytes;
            EXPECT_EQ(pacer.BytesAllowed(when - nanoseconds(1)), nBytes - 1)
                << nBaud << " baud, " << nBytes;
        }
    }
    EXPECT_EQ(CLinePacer(115200).TimeFor(11520), seconds(1));
}

TEST(LinePacerTest, RateZeroIsUnlimited) {
    const CLinePacer pacer(0);
    EXPECT_TRUE(pacer.IsUnlimited());
    EXPECT_EQ(pacer.BytesAllowed(nanoseconds(0)), CLinePacer::UNLIMITED);
    EXPECT_EQ(pacer.TimeFor(1000000), nanoseconds(0));
    EXPECT_FALSE(CLinePacer(115200).IsUnlimited());
}

TEST(LinePacerTest, ChunksAreAboutTwoMillisecondsAndNeverEmpty) {
    EXPECT_EQ(CLinePacer(115200).ChunkBytes(), 23);
    EXPECT_EQ(CLinePacer(3000000).ChunkBytes(), 600);
    EXPECT_EQ(CLinePacer(300).ChunkBytes(), 1);
    EXPECT_EQ(CLinePacer(115200, 64).ChunkBytes(), 64);
}

// A piece leaves whole, at the moment the line rate allows its last byte, and the short last
// piece when the whole image is allowed.
TEST(LinePacerTest, ReleasesWholePiecesOnTheLineSchedule) {
    const CLinePacer pacer(115200, 64);
    const std::int64_t nTotal = 200;  // three pieces of 64 and one of 8
    struct Case {
        nanoseconds elapsed;
        std::int64_t nReleased;
    };
    const Case cases[] = {
        {nanoseconds(0), 0},
        {pacer.TimeFor(63), 0},
        {pacer.TimeFor(64) - nanoseconds(1), 0},
        {pacer.TimeFor(64), 64},
        {pacer.TimeFor(127), 64},
        {pacer.TimeFor(150), 128},  // a late wake-up sends both pieces due, not a part of the next
        {pacer.TimeFor(199), 192},
        {pacer.TimeFor(200), 200},
        {seconds(10), 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pacer.BytesReleased(c.elapsed, nTotal), c.nReleased)
            << "after " << c.elapsed.count() << " ns";
    }
    EXPECT_EQ(CLinePacer(0, 64).BytesReleased(nanoseconds(0), nTotal), nTotal);
    // Without a piece size the pieces are the two-millisecond ones.
    EXPECT_EQ(CLinePacer(115200).BytesReleased(milliseconds(3), nTotal), 23);
}

}  // namespace
