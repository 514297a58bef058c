// moravik-capture's event loop: the one thread that runs the capture pipeline, as the window's
// thread does in the viewer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "capture/ICaptureWindow.h"

// The port's notifications are queued in the order they are posted; the pipeline's two timers
// come due on the loop's own clock. Next runs on the loop's thread; the posts may come from any
// thread (the port's reader, an opening's thread).
class CCaptureLoop : public ICaptureWindow {
public:
    using Clock = std::chrono::steady_clock;
    enum class EEvent { PortReceive, PortOpened, StallTimer, ReconnectTimer };

    // The next posted event, or the timer due first, waiting for it at most until `until`;
    // nothing when neither came by then.
    std::optional<EEvent> Next(Clock::time_point until);

    // Bytes of the image under way, as the pipeline copies them.
    std::int64_t GetImageBytes() const { return m_nImageBytes; }
    void ResetImageBytes() { m_nImageBytes = 0; }

    void PostPortReceive(std::int32_t nPort) override;
    void PostDrainAgain(std::int32_t nPort) override { PostPortReceive(nPort); }
    void PostPortOpened(std::int32_t nPort) override;
    // Nothing is shown, so nothing is decoded: the program only keeps what the camera sent.
    bool ShowJpeg(const std::uint8_t*, std::int32_t) override { return true; }
    // Called for every byte the assembler copies into the image.
    void SetProgressPos(std::int32_t) override { ++m_nImageBytes; }
    void StartStallTimer(std::int32_t nMs) override;
    void StopStallTimer() override { m_stallDue.reset(); }
    void StartReconnectTimer(std::int32_t nMs) override;
    void StopReconnectTimer() override { m_reconnectDue.reset(); }

private:
    void Post(EEvent event);
    // The timer due first at or before now, which is then stopped.
    std::optional<EEvent> TakeDueTimer(Clock::time_point now);

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<EEvent> m_pending;  // under m_mutex
    std::optional<Clock::time_point> m_stallDue;
    std::optional<Clock::time_point> m_reconnectDue;
    std::int64_t m_nImageBytes = 0;
};
