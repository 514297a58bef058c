// The headless program's loop keeps the contract of a front end's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "app/cli/CaptureLoop.h"
#include "support/CaptureThreadContract.h"

// Outside an anonymous namespace: the type names the tests in the test list.
class CCaptureLoopDriver {
public:
    using Events = std::vector<DeliveredEvent>;
    using Clock = std::chrono::steady_clock;

    ICaptureThread& Thread() { return m_loop; }
    std::size_t DeliveredCount() const { return m_events.size(); }

    // Events pile up in m_events from one call to the next, so done is shown, and the result
    // holds, those of earlier runs too. Running out of time gives no sign of its own: the caller
    // tells it from the events returned.
    Events Run(const std::function<void()>& start, const std::function<bool(const Events&)>& done,
               std::chrono::milliseconds limit) {
        // Runs on the calling thread before the deadline is set, so its own time does not count
        // against limit.
        start();
        const Clock::time_point deadline = Clock::now() + limit;
        // done is asked first, so a condition already met returns without taking another event.
        while (!done(m_events) && Clock::now() < deadline) {
            // The time given to Next is at most 10 ms ahead and not past the deadline: with 4 ms
            // left, it is 4 ms ahead.
            const auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(10));
            if (const std::optional<CCaptureLoop::Event> event = m_loop.Next(until)) {
                m_events.push_back(Delivered(*event));
            }
        }
        return m_events;
    }

private:
    static DeliveredEvent Delivered(const CCaptureLoop::Event& event) {
        using EKind = DeliveredEvent::EKind;
        DeliveredEvent delivered;
        // The thread that called Run and the moment after Next returned, not where or when the
        // event arose.
        delivered.thread = std::this_thread::get_id();
        delivered.at = Clock::now();
        switch (event.event) {
            case CCaptureLoop::EEvent::PortReceive:
                delivered.kind = EKind::PortReceive;
                delivered.nParam = event.nPort;
                break;
            case CCaptureLoop::EEvent::PortOpened:
                delivered.kind = EKind::PortOpened;
                delivered.nParam = event.nPort;
                break;
            case CCaptureLoop::EEvent::Timer:
                delivered.kind = EKind::Timer;
                delivered.nParam = static_cast<std::int32_t>(event.timer);
                break;
        }
        return delivered;
    }

    CCaptureLoop m_loop;
    Events m_events;
};

INSTANTIATE_TYPED_TEST_SUITE_P(CaptureLoop, CaptureThreadContract, CCaptureLoopDriver);
