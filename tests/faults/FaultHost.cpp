#include "FaultHost.h"

#include <algorithm>

#include "res/resource.h"

using Clock = std::chrono::steady_clock;

bool CFaultHost::Pump(const std::function<bool()>& bDone, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!bDone()) {
        if (Clock::now() >= deadline || !DeliverNext(deadline)) {
            return bDone();
        }
    }
    return true;
}

bool CFaultHost::DeliverNext(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The timer due first, if any.
    std::optional<Clock::time_point>* pTimer = &m_stallDue;
    EDialogMessage tick = EDialogMessage::StallTimer;
    if (m_reconnectDue && (!m_stallDue || *m_reconnectDue < *m_stallDue)) {
        pTimer = &m_reconnectDue;
        tick = EDialogMessage::ReconnectTimer;
    }
    const Clock::time_point until = *pTimer ? std::min(deadline, **pTimer) : deadline;
    m_posted.wait_until(lock, until, [this] { return !m_pending.empty(); });
    if (m_pending.empty()) {
        lock.unlock();
        if (!*pTimer || Clock::now() < **pTimer) {
            return false;
        }
        pTimer->reset();
        m_pHandler->OnMessage(tick, 0);
        return true;
    }
    const QueuedEvent event = m_pending.front();
    m_pending.pop_front();
    lock.unlock();
    if (event.message != EDialogMessage::PortReceive &&
        event.message != EDialogMessage::PortOpened) {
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
        m_pending.push_back({message, 0, Clock::now()});
    }
    m_posted.notify_one();
}

void CFaultHost::StartStallTimer(std::int32_t nMs) {
    m_stallDue = Clock::now() + std::chrono::milliseconds(nMs);
}

void CFaultHost::StopStallTimer() {
    m_stallDue.reset();
}

void CFaultHost::StartReconnectTimer(std::int32_t nMs) {
    m_reconnectDue = Clock::now() + std::chrono::milliseconds(nMs);
}

void CFaultHost::StopReconnectTimer() {
    m_reconnectDue.reset();
}

bool CFaultHost::ShowJpeg(const std::uint8_t* /*pData*/, std::int32_t /*nLength*/) {
    ++m_nShown;
    m_showTimes.push_back(Clock::now());
    if (m_showHook) {
        m_showHook(m_nShown);
    }
    return true;
}

void CFaultHost::SetProgressPos(std::int32_t /*nPos*/) {
    ++m_nProgress;
}

int CFaultHost::RunModal(IDialogHandler& handler) {
    m_pHandler = &handler;
    handler.OnMessage(EDialogMessage::InitDialog, 0);
    return 0;
}

void CFaultHost::AddPortEntry(const std::string& strText) {
    m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), strText), strText);
}

void CFaultHost::SelectPortEntry(int nIndex) {
    m_nSelection = nIndex < static_cast<int>(m_entries.size()) ? nIndex : -1;
}

void CFaultHost::SetControlText(int nControlId, const std::string& strText) {
    if (nControlId == IDC_OPEN) {
        m_strOpenCaption = strText;
    }
}

void CFaultHost::ShowMessageBox(const std::string& strText, EMessageIcon icon) {
    m_boxes.push_back({strText, icon});
}
