// The portable half of the serial port: the opening, the receive queue and the notification
// target. The device and its reader are CPortDevice, per platform.
#include "serial/CnComm.h"

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

// What the opening's thread and the window thread share, under the mutex. The thread holds it
// for its whole life, so it outlives a CnComm that is destroyed meanwhile.
struct CnComm::Opening {
    std::mutex mutex;
    bool bGivenUp = false;
    bool bDone = false;
    std::unique_ptr<CPortDevice> pDevice;  // the line, once opened; no reader yet
    Outcome outcome;
};

namespace {
Outcome NoSuchPort(const SerialPortEntry& port) {
    return Outcome::Failed(port.strText + ": no such serial port");
}

// Counts an opening's thread out when it ends, whichever way it returns.
struct COpeningThreadEnd {
    std::atomic<int>& nCount;
    ~COpeningThreadEnd() { --nCount; }
};
}  // namespace

CnComm::~CnComm() {
    Close();
}

void CnComm::SetNotify(IPortNotify* pNotify) {
    m_pNotify = pNotify;
    m_notify.Set(pNotify);
}

void CnComm::PrepareOpen(const SerialPortEntry& port) {
    Close();
    static_cast<void>(m_queue.TakeFailure());  // the last opening's, no longer news
    m_notify.Rearm();
    m_nPort = port.nPort;
}

Outcome CnComm::Open(const SerialPortEntry& port) {
    if (port.strDevice.empty()) {  // nothing changes, the open port included
        return NoSuchPort(port);
    }
    PrepareOpen(port);
    auto pDevice = std::make_unique<CPortDevice>(m_queue, m_notify, m_closer);
    Outcome opened = pDevice->Open(port.strDevice, port.nPort, m_nRate);
    if (opened) {
        m_pDevice = std::move(pDevice);
    }
    return opened;
}

// The thread's device never starts its reader, so it never touches this object's queue or
// target; given up, the thread closes what it opened and announces nothing.
void CnComm::BeginOpen(const SerialPortEntry& port) {
    PrepareOpen(port);
    const std::int32_t nPort = port.nPort;
    auto pOpening = std::make_shared<Opening>();
    m_pOpening = pOpening;
    IPortNotify* pNotify = m_pNotify;
    // An opening that fails before its thread runs is announced alike.
    const auto FailAtOnce = [&](Outcome failure) {
        pOpening->outcome = std::move(failure);
        pOpening->bDone = true;
        if (pNotify != nullptr) {
            pNotify->PostPortOpened(nPort);
        }
    };
    if (port.strDevice.empty()) {
        FailAtOnce(NoSuchPort(port));
        return;
    }
    auto pDevice = std::make_unique<CPortDevice>(m_queue, m_notify, m_closer);
    std::thread opener;
    ++*m_pOpeningThreads;
    try {
        opener =
            std::thread([pOpening, pDevice = std::move(pDevice), strDevice = port.strDevice, nPort,
                         nRate = m_nRate, pNotify, pThreads = m_pOpeningThreads]() mutable {
                const COpeningThreadEnd end{*pThreads};
                Outcome opened = pDevice->OpenLine(strDevice, nRate);
                const std::lock_guard<std::mutex> lock(pOpening->mutex);
                if (pOpening->bGivenUp) {
                    pDevice->Close();
                    return;
                }
                pOpening->pDevice = opened ? std::move(pDevice) : nullptr;
                pOpening->outcome = std::move(opened);
                pOpening->bDone = true;
                if (pNotify != nullptr) {
                    pNotify->PostPortOpened(nPort);
                }
            });
    } catch (const std::system_error& e) {
        --*m_pOpeningThreads;
        FailAtOnce(Outcome::Failed(port.strText + ": " + e.what(), e.code().value()));
        return;
    }
    opener.detach();  // nobody waits for an opening that was given up
}

OpenStep CnComm::FinishOpen() {
    if (!m_pOpening) {
        return {};
    }
    std::unique_ptr<CPortDevice> pDevice;
    Outcome outcome;
    {
        const std::lock_guard<std::mutex> lock(m_pOpening->mutex);
        if (!m_pOpening->bDone) {
            return {};
        }
        pDevice = std::move(m_pOpening->pDevice);
        outcome = std::move(m_pOpening->outcome);
    }
    m_pOpening.reset();
    if (!pDevice) {
        return {EOpenStep::Failed, std::move(outcome)};
    }
    if (Outcome started = pDevice->StartReader(m_nPort); !started) {
        return {EOpenStep::Failed, std::move(started)};
    }
    m_pDevice = std::move(pDevice);
    return {EOpenStep::Opened, Outcome::Ok()};
}

bool CnComm::IsOpening() const {
    return m_pOpening != nullptr;
}

// An opening still running is given up; one whose line is open and waits for FinishOpen is
// closed.
void CnComm::Close() {
    if (m_pOpening) {
        const std::lock_guard<std::mutex> lock(m_pOpening->mutex);
        m_pOpening->bGivenUp = true;
        if (m_pOpening->pDevice) {
            m_pOpening->pDevice->Close();
        }
    }
    m_pOpening.reset();
    if (m_pDevice) {
        m_pDevice->Close();
        m_pDevice.reset();
    }
}

bool CnComm::IsOpen() const {
    return m_pDevice && m_pDevice->IsOpen();
}

std::string CnComm::LineNote() const {
    return IsOpen() ? m_pDevice->LineNote() : std::string();
}

Outcome CnComm::Write(const std::uint8_t* pData, int nCount) {
    if (!IsOpen()) {
        return Outcome::Failed("COM" + std::to_string(m_nPort) + ": the port is not open");
    }
    if (pData == nullptr || nCount <= 0) {
        return Outcome::Ok();
    }
    return m_pDevice->Write(pData, nCount);
}

std::span<const std::uint8_t> CnComm::PeekReceived() {
    return m_queue.PeekRun();
}

bool CnComm::IsReceivedDamaged() const {
    return m_queue.IsRunDamaged();
}

void CnComm::ConsumeReceived(std::size_t nCount) {
    m_queue.ConsumeRun(nCount);
}

void CnComm::SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) {
    m_notify.SetUrgentPair(nFirst, nSecond);
}

std::size_t CnComm::BeginDrain() {
    m_notify.Rearm();
    return m_queue.GetCount();
}

void CnComm::HoldNotify() {
    m_notify.Hold();
}

bool CnComm::IsNotifyPosted() const {
    return m_notify.IsPosted();
}

std::size_t CnComm::GetQueuedCount() {
    return m_queue.GetCount();
}

// The bytes received before the failure come first.
Outcome CnComm::TakeReaderFailure() {
    if (m_queue.GetCount() > 0) {
        return Outcome::Ok();
    }
    return m_queue.TakeFailure();
}
