#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "serial/LineCloser.h"

namespace {

using namespace std::chrono_literals;

// A driver's close that returns only when the test lets it.
class CHeldClose {
public:
    void operator()() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released.wait(lock, [this] { return m_bReleased; });
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bReleased = false;
};

// A close that ends is waited for; one the driver holds is left to run and the caller goes on,
// with that device, and only it, counted as being given up until the close ends after all. A
// copy of the closer, as each device of the port holds, knows the same.
TEST(LineCloser, ADriverThatHoldsTheCloseHoldsOnlyItsOwnDevice) {
    CLineCloser closer;
    const CLineCloser copy = closer;
    bool bClosed = false;
    EXPECT_TRUE(closer.Close(
        "COM5", [&] { bClosed = true; }, 10s));
    EXPECT_TRUE(bClosed) << "the close ended before Close returned";
    EXPECT_FALSE(copy.IsGivingUp("COM5"));

    CHeldClose held;
    EXPECT_FALSE(closer.Close(
        "COM5", [&] { held(); }, 1ms));
    EXPECT_TRUE(copy.IsGivingUp("COM5"));
    EXPECT_FALSE(copy.IsGivingUp("COM6"));
    EXPECT_FALSE(copy.WaitGivenUp("COM5", 1ms));
    EXPECT_TRUE(closer.Close(
        "COM6", [] {}, 10s))
        << "another port closes as ever";

    held.Release();
    EXPECT_TRUE(copy.WaitGivenUp("COM5", 60s));
    EXPECT_FALSE(closer.IsGivingUp("COM5"));
}

// Two closings of one device given up: it is free once both have ended.
TEST(LineCloser, TheDeviceIsFreeOnlyOnceEveryClosingGivenUpEnded) {
    CLineCloser closer;
    CHeldClose first;
    CHeldClose second;
    EXPECT_FALSE(closer.Close(
        "COM5", [&] { first(); }, 1ms));
    EXPECT_FALSE(closer.Close(
        "COM5", [&] { second(); }, 1ms));
    first.Release();
    EXPECT_FALSE(closer.WaitGivenUp("COM5", 50ms));
    second.Release();
    EXPECT_TRUE(closer.WaitGivenUp("COM5", 60s));
}

}  // namespace
