// What every front end's thread must do for the capture pipeline (ICaptureThread), as one typed
// suite: the window hosts on Linux and Windows, and the headless program's loop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "capture/ICaptureThread.h"

// One event as the front end's thread delivered it.
struct DeliveredEvent {
    enum class EKind { PortReceive, PortOpened, Timer };
    EKind kind = EKind::PortReceive;
    std::int32_t nParam = 0;  // the port number, or the ECaptureTimer
    std::thread::id thread;   // the thread it was delivered on
    std::chrono::steady_clock::time_point at;

    bool operator==(const DeliveredEvent& other) const {
        return kind == other.kind && nParam == other.nParam;
    }
};

inline DeliveredEvent Tick(ECaptureTimer timer) {
    return {DeliveredEvent::EKind::Timer, static_cast<std::int32_t>(timer), {}, {}};
}

inline void PrintTo(const DeliveredEvent& event, std::ostream* pOut) {
    static const char* const KINDS[] = {"PortReceive", "PortOpened", "Timer"};
    *pOut << KINDS[static_cast<int>(event.kind)] << " " << event.nParam;
}

// A driver gives the thread under test and runs its loop on the calling thread:
//   ICaptureThread& Thread();
//   // Calls start on the loop's thread, then delivers events until done says so (asked after
//   // each event and at least every 10 ms) or the time is up; returns every delivered event,
//   // in order.
//   std::vector<DeliveredEvent> Run(const std::function<void()>& start,
//       const std::function<bool(const std::vector<DeliveredEvent>&)>& done,
//       std::chrono::milliseconds limit);
//   // How many events the running Run has delivered so far.
//   std::size_t DeliveredCount() const;
template <typename Driver>
class CaptureThreadContract : public testing::Test {
protected:
    using Events = std::vector<DeliveredEvent>;
    using Clock = std::chrono::steady_clock;

    static std::size_t CountTicks(const Events& events, ECaptureTimer timer) {
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), Tick(timer)));
    }

    Driver m_driver;
};

TYPED_TEST_SUITE_P(CaptureThreadContract);

// The reader and an opening's thread only post; the pipeline hears of it on the loop's thread,
// in the order of the posts, never inside the post.
TYPED_TEST_P(CaptureThreadContract, PostsFromAnotherThreadArriveInOrderOnTheLoopsThread) {
    using EKind = DeliveredEvent::EKind;
    ICaptureThread& thread = this->m_driver.Thread();
    std::thread poster;
    std::thread::id loopThread;
    const auto events = this->m_driver.Run(
        [&] {
            loopThread = std::this_thread::get_id();
            poster = std::thread([&] {
                thread.PostPortReceive(3);
                thread.PostPortOpened(4);
                thread.PostPortReceive(5);
            });
        },
        [](const typename TestFixture::Events& delivered) { return delivered.size() >= 3; },
        std::chrono::seconds(10));
    poster.join();
    const typename TestFixture::Events expected = {{EKind::PortReceive, 3, {}, {}},
                                                   {EKind::PortOpened, 4, {}, {}},
                                                   {EKind::PortReceive, 5, {}, {}}};
    EXPECT_EQ(events, expected);
    for (const DeliveredEvent& event : events) {
        EXPECT_EQ(event.thread, loopThread);
    }
}

TYPED_TEST_P(CaptureThreadContract, APostIsDeliveredLaterNeverInsideThePost) {
    ICaptureThread& thread = this->m_driver.Thread();
    std::size_t nDuringPost = 99;
    const auto events = this->m_driver.Run(
        [&] {
            thread.PostPortReceive(7);
            nDuringPost = this->m_driver.DeliveredCount();
        },
        [](const typename TestFixture::Events& delivered) { return !delivered.empty(); },
        std::chrono::seconds(10));
    EXPECT_EQ(nDuringPost, 0u);
    EXPECT_EQ(events.size(), 1u);
}

// Each start ticks once, not before its delay (less the coarse clock of a window's timers);
// starting again replaces the running start, and a stopped timer does not tick. Timers are
// told apart.
TYPED_TEST_P(CaptureThreadContract, EachTimerTicksOncePerStartAfterItsDelayUnlessStopped) {
    using namespace std::chrono_literals;
    ICaptureThread& thread = this->m_driver.Thread();
    constexpr auto DELAY = 60ms;
    constexpr auto COARSE = 16ms;
    typename TestFixture::Clock::time_point started;
    typename TestFixture::Clock::time_point threadStarted;
    const auto events = this->m_driver.Run(
        [&] {
            started = TestFixture::Clock::now();
            threadStarted = thread.Now();
            thread.StartTimer(ECaptureTimer::Stall, DELAY);
            thread.StartTimer(ECaptureTimer::Stall, DELAY);  // replaces the first start
            thread.StartTimer(ECaptureTimer::Reconnect, DELAY);
            thread.StopTimer(ECaptureTimer::Reconnect);
            thread.StopTimer(ECaptureTimer::Progress);  // not running: nothing
            thread.StartTimer(ECaptureTimer::Drain, DELAY / 2);
        },
        [&](const typename TestFixture::Events&) {
            return TestFixture::Clock::now() - started > 5 * DELAY;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(TestFixture::CountTicks(events, ECaptureTimer::Stall), 1u);
    EXPECT_EQ(TestFixture::CountTicks(events, ECaptureTimer::Drain), 1u);
    EXPECT_EQ(TestFixture::CountTicks(events, ECaptureTimer::Reconnect), 0u);
    EXPECT_EQ(TestFixture::CountTicks(events, ECaptureTimer::Progress), 0u);
    for (const DeliveredEvent& event : events) {
        const auto delay = event == Tick(ECaptureTimer::Stall) ? DELAY : DELAY / 2;
        EXPECT_GE(event.at - started, delay - COARSE);
    }
    EXPECT_GE(thread.Now() - threadStarted, 5 * DELAY) << "the thread's clock stood still";
}

// A drain that yields does so behind what is already waiting: a zero delay ticks after the
// posts made before it.
TYPED_TEST_P(CaptureThreadContract, AZeroDelayTicksAfterThePostsAlreadyWaiting) {
    using EKind = DeliveredEvent::EKind;
    ICaptureThread& thread = this->m_driver.Thread();
    const auto events = this->m_driver.Run(
        [&] {
            thread.PostPortReceive(1);
            thread.StartTimer(ECaptureTimer::Drain, std::chrono::milliseconds(0));
        },
        [](const typename TestFixture::Events& delivered) { return delivered.size() >= 2; },
        std::chrono::seconds(10));
    const typename TestFixture::Events expected = {{EKind::PortReceive, 1, {}, {}},
                                                   Tick(ECaptureTimer::Drain)};
    EXPECT_EQ(events, expected);
}

REGISTER_TYPED_TEST_SUITE_P(CaptureThreadContract,
                            PostsFromAnotherThreadArriveInOrderOnTheLoopsThread,
                            APostIsDeliveredLaterNeverInsideThePost,
                            EachTimerTicksOncePerStartAfterItsDelayUnlessStopped,
                            AZeroDelayTicksAfterThePostsAlreadyWaiting);
