/*
 * Plays the window's event loop on the test's thread. Other threads append to m_pending under
 * m_mutex and wake the loop through m_posted; Pump takes one event or timer tick at a time and
 * hands it to the handler that RunModal stored. The timers and the records of what was shown have
 * no lock, so they belong to the pumping thread.
 */
#include "FaultHost.h"

#include <algorithm>

using Clock = std::chrono::steady_clock;

bool CFaultHost::Pump(const std::function<bool()>& bDone, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!bDone()) {
        if (Clock::now() >= deadline || !DeliverNext(deadline)) {
            // Asked once more, as the condition may have come true during the last wait.
            return bDone();
        }
    }
    return true;
}

bool CFaultHost::DeliverNext(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::optional<Clock::time_point> due = m_timers.Earliest();
    // With 300 ms left and a timer due in 250 ms, the wait is 250 ms.
    const Clock::time_point until = due ? std::min(deadline, *due) : deadline;
    m_posted.wait_until(lock, until, [this] { return !m_pending.empty(); });
    // A tick goes out only when the queue is empty, so queued events come before a due timer.
    if (m_pending.empty()) {
        lock.unlock();
        const std::optional<ECaptureTimer> timer = m_timers.TakeDue(Clock::now());
        if (!timer) {
            return false;
        }
        m_pHandler->OnMessage(EDialogMessage::CaptureTimer, static_cast<std::uint32_t>(*timer));
        return true;
    }
    const QueuedEvent event = m_pending.front();
    m_pending.pop_front();
    // The handler may post again, which would deadlock if the mutex were still held.
    lock.unlock();
    if (event.message != EDialogMessage::PortReceive &&
        event.message != EDialogMessage::PortOpened) {
        // Measured before the handler runs, so its own work does not count as waiting.
        m_userEvents.push_back({event.message, Clock::now() - event.posted});
    }
    m_pHandler->OnMessage(event.message, event.nParam);
    return true;
}

void CFaultHost::PostPortOpened(std::int32_t nPort) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(
            {EDialogMessage::PortOpened, static_cast<std::uint32_t>(nPort), Clock::now()});
    }
    m_posted.notify_one();
}

void CFaultHost::PostPortReceive(std::int32_t nPort) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(
            {EDialogMessage::PortReceive, static_cast<std::uint32_t>(nPort), Clock::now()});
    }
    m_posted.notify_one();
}

void CFaultHost::PostUserEvent(EDialogMessage message) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The tick is read now; a later SetVideoTick does not change a queued click.
        m_pending.push_back({message, ClickParam(message), Clock::now()});
    }
    m_posted.notify_one();
}

void CFaultHost::StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) {
    m_timers.Start(timer, Clock::now() + delay);
}

bool CFaultHost::ShowJpeg(const std::uint8_t* /*pData*/, std::int32_t /*nLength*/) {
    ++m_nShown;
    m_showTimes.push_back(Clock::now());
    if (m_showHook) {
        m_showHook(m_nShown);
    }
    return true;
}

int CFaultHost::RunModal(IDialogHandler& handler) {
    // Kept after the return, so the handler must outlive the last Pump.
    m_pHandler = &handler;
    handler.OnMessage(EDialogMessage::InitDialog, 0);
    return 0;
}

void CFaultHost::ShowMessageBox(const std::string& strText, EMessageIcon icon) {
    m_boxes.push_back({strText, icon});
}
