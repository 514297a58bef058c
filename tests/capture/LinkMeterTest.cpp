#include <gtest/gtest.h>

#include "capture/LinkMeter.h"

namespace {

using namespace std::chrono_literals;
using Clock = CLinkMeter::Clock;

// Figures over the last window: at the start, steady, and after the link went quiet.
TEST(LinkMeterTest, RatesCoverTheLastWindow) {
    CLinkMeter meter;
    const Clock::time_point t0 = Clock::now();
    meter.Start(t0);
    meter.AddBytes(5000, t0 + 100ms);
    // Less than a second since the start counts as a second: no burst from one piece.
    EXPECT_DOUBLE_EQ(meter.Rates(t0 + 200ms).dBytesPerSecond, 5000.0);

    for (int i = 1; i <= 30; ++i) {  // 10 kB and two images a second for 3 s
        meter.AddBytes(1000, t0 + 1s + i * 100ms);
        if (i % 5 == 0) {
            meter.AddImage(t0 + 1s + i * 100ms);
        }
    }
    const LinkRates steady = meter.Rates(t0 + 4050ms);
    EXPECT_NEAR(steady.dBytesPerSecond, 10000.0, 400.0);
    EXPECT_NEAR(steady.dImagesPerSecond, 2.0, 0.01);

    const LinkRates quiet = meter.Rates(t0 + 10s);
    EXPECT_EQ(quiet.dBytesPerSecond, 0.0);
    EXPECT_EQ(quiet.dImagesPerSecond, 0.0);

    meter.Start(t0 + 10s);  // a new opening forgets the old
    EXPECT_EQ(meter.Rates(t0 + 10s).dBytesPerSecond, 0.0);
}

}  // namespace
