// moravik-capture's event loop: the one thread that runs the capture pipeline, as the window's
// thread does in the viewer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "capture/DueTimers.h"
#include "capture/ICaptureThread.h"

// The port's notifications are queued in the order they are posted; the pipeline's timers come
// due on the loop's own clock. Next runs on the loop's thread; the posts may come from any
// thread (the port's reader, an opening's thread). Nothing but the loop's own events waits on
// it, so no other work ever waits.
class CCaptureLoop : public ICaptureThread {
public:
    enum class EEvent { PortReceive, PortOpened, Timer };
    struct Event {
        EEvent event = EEvent::PortReceive;
        std::int32_t nPort = 0;                      // of a posted event
        ECaptureTimer timer = ECaptureTimer::Stall;  // of a Timer event
    };

    // The next posted event, or the timer due first, waiting for it at most until `until`;
    // nothing when neither came by then.
    std::optional<Event> Next(Clock::time_point until);

    void PostPortReceive(std::int32_t nPort) override;
    void PostPortOpened(std::int32_t nPort) override;
    void StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) override;
    void StopTimer(ECaptureTimer timer) override;
    Clock::time_point Now() override { return Clock::now(); }
    bool IsOtherWorkWaiting() override { return false; }

private:
    void Post(EEvent event, std::int32_t nPort);

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Event> m_pending;  // under m_mutex
    CDueTimers m_timers;
};
