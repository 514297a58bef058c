// Runs a window host's dialog for the front-end thread contract (CaptureThreadContract.h): the
// part both window hosts share. Each host's test gives the polling its event loop needs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "support/CaptureThreadContract.h"
#include "ui/IDialogHost.h"

class CDialogHostDriver : public IDialogHandler {
public:
    using Events = std::vector<DeliveredEvent>;
    using Clock = std::chrono::steady_clock;

    explicit CDialogHostDriver(IDialogHost& host) : m_host(host) {}

    ICaptureThread& Thread() { return m_host; }
    std::size_t DeliveredCount() const { return m_events.size(); }

    Events Run(std::function<void()> start, std::function<bool(const Events&)> done,
               std::chrono::milliseconds limit) {
        m_start = std::move(start);
        m_done = std::move(done);
        m_deadline = Clock::now() + limit;
        m_host.RunModal(*this);
        return m_events;
    }

    void OnMessage(EDialogMessage message, std::uint32_t nParam) override {
        using EKind = DeliveredEvent::EKind;
        DeliveredEvent event{EKind::PortReceive, static_cast<std::int32_t>(nParam),
                             std::this_thread::get_id(), Clock::now()};
        switch (message) {
            case EDialogMessage::InitDialog:
                StartPolling();
                m_start();
                return;
            case EDialogMessage::PortReceive:
                break;
            case EDialogMessage::PortOpened:
                event.kind = EKind::PortOpened;
                break;
            case EDialogMessage::CaptureTimer:
                event.kind = EKind::Timer;
                break;
            default:
                return;
        }
        m_events.push_back(event);
        Poll();
    }

protected:
    // Calls Poll at least every 10 ms on the window's thread from now until the dialog ends.
    virtual void StartPolling() = 0;
    void Poll() {
        if (!m_bEnding && (m_done(m_events) || Clock::now() >= m_deadline)) {
            m_bEnding = true;
            m_host.EndWindow();
        }
    }

private:
    IDialogHost& m_host;
    std::function<void()> m_start;
    std::function<bool(const Events&)> m_done;
    Clock::time_point m_deadline;
    bool m_bEnding = false;
    Events m_events;
};
