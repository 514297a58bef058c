#include "FaultHost.h"

#include <algorithm>

#include "res/resource.h"

bool CFaultHost::Pump(const std::function<bool()>& bDone, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bDone()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_posted.wait_until(lock, deadline, [this] { return !m_pending.empty(); })) {
            return bDone();
        }
        const std::int32_t nPort = m_pending.front();
        m_pending.pop_front();
        lock.unlock();
        if (m_pHandler != nullptr) {
            m_pHandler->OnMessage(EDialogMessage::PortReceive, static_cast<std::uint32_t>(nPort));
        }
    }
    return true;
}

void CFaultHost::PostPortReceive(std::int32_t nPort) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(nPort);
    }
    m_posted.notify_one();
}

bool CFaultHost::ShowJpeg(const std::uint8_t* /*pData*/, std::int32_t /*nLength*/) {
    ++m_nShown;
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

bool CFaultHost::ReadSerialPorts(std::vector<std::string>& entries, std::string& /*strError*/) {
    entries = m_ports;
    return true;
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
