// The portable half of the serial port: the port number rules, the receive queue and the
// notification target. The device and its reader are CPortDevice, per platform.
#include "serial/CnComm.h"

#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "serial/PortNumber.h"
#include "serial/SerialPortList.h"

// What the opening's thread and the window thread share, under the mutex. The thread holds it
// for its whole life, so it outlives a CnComm that is destroyed meanwhile.
struct CnComm::Opening {
    std::mutex mutex;
    bool bGivenUp = false;
    bool bDone = false;
    std::unique_ptr<CPortDevice> pDevice;  // the line, once opened; no reader yet
    std::string strFailure;
};

namespace {
std::string NoSuchPort(std::int32_t nPort) {
    return "COM" + std::to_string(nPort) + ": no such serial port";
}
}  // namespace

CnComm::CnComm(CSerialPortList& portList) : m_portList(portList) {}

CnComm::~CnComm() {
    Close();
}

void CnComm::SetNotify(IPortNotify* pNotify) {
    m_pNotify = pNotify;
    m_notify.Set(pNotify);
}

bool CnComm::PrepareOpen(std::int32_t nPort, std::string* pDevice) {
    Close();
    m_strOpenFailure = NoSuchPort(nPort);
    m_queue.TakeFailure();  // the last opening's, no longer news
    m_notify.Rearm();
    m_nPort = nPort;
    const std::optional<std::string> strDevice =
        IsValidPortNumber(nPort) ? m_portList.FindDevice(nPort) : std::nullopt;
    if (!strDevice) {
        return false;
    }
    *pDevice = *strDevice;
    return true;
}

bool CnComm::Open(std::int32_t nPort) {
    if (!IsValidPortNumber(nPort)) {  // nothing changes, the open port included
        m_strOpenFailure = NoSuchPort(nPort);
        return false;
    }
    std::string strDevice;
    if (!PrepareOpen(nPort, &strDevice)) {
        return false;
    }
    auto pDevice = std::make_unique<CPortDevice>(m_queue, m_notify);
    if (!pDevice->Open(strDevice, nPort, m_nRate)) {
        m_strOpenFailure = pDevice->GetOpenFailure();
        return false;
    }
    m_pDevice = std::move(pDevice);
    m_strOpenFailure.clear();
    return true;
}

// The thread's device never starts its reader, so it never touches this object's queue or
// target; given up, the thread closes what it opened and announces nothing.
void CnComm::BeginOpen(std::int32_t nPort) {
    std::string strDevice;
    const bool bKnown = PrepareOpen(nPort, &strDevice);
    auto pOpening = std::make_shared<Opening>();
    m_pOpening = pOpening;
    IPortNotify* pNotify = m_pNotify;
    // An opening that fails before its thread runs is announced alike.
    const auto FailAtOnce = [&](const std::string& strFailure) {
        m_strOpenFailure = strFailure;
        pOpening->strFailure = strFailure;
        pOpening->bDone = true;
        if (pNotify != nullptr) {
            pNotify->PostPortOpened(nPort);
        }
    };
    if (!bKnown) {
        FailAtOnce(m_strOpenFailure);
        return;
    }
    auto pDevice = std::make_unique<CPortDevice>(m_queue, m_notify);
    std::thread opener;
    try {
        opener = std::thread([pOpening, pDevice = std::move(pDevice), strDevice, nPort,
                              nRate = m_nRate, pNotify]() mutable {
            const bool bOpened = pDevice->OpenLine(strDevice, nRate);
            const std::lock_guard<std::mutex> lock(pOpening->mutex);
            if (pOpening->bGivenUp) {
                pDevice->Close();
                return;
            }
            pOpening->strFailure = bOpened ? std::string() : pDevice->GetOpenFailure();
            pOpening->pDevice = bOpened ? std::move(pDevice) : nullptr;
            pOpening->bDone = true;
            if (pNotify != nullptr) {
                pNotify->PostPortOpened(nPort);
            }
        });
    } catch (const std::system_error& e) {
        FailAtOnce("COM" + std::to_string(nPort) + ": " + e.what());
        return;
    }
    opener.detach();  // nobody waits for an opening that was given up
}

EOpenStep CnComm::FinishOpen() {
    if (!m_pOpening) {
        return EOpenStep::Waiting;
    }
    std::unique_ptr<CPortDevice> pDevice;
    {
        const std::lock_guard<std::mutex> lock(m_pOpening->mutex);
        if (!m_pOpening->bDone) {
            return EOpenStep::Waiting;
        }
        pDevice = std::move(m_pOpening->pDevice);
        m_strOpenFailure = m_pOpening->strFailure;
    }
    m_pOpening.reset();
    if (!pDevice) {
        return EOpenStep::Failed;
    }
    if (!pDevice->StartReader(m_nPort)) {
        m_strOpenFailure = pDevice->GetOpenFailure();
        return EOpenStep::Failed;
    }
    m_pDevice = std::move(pDevice);
    return EOpenStep::Opened;
}

bool CnComm::IsOpening() const {
    return m_pOpening != nullptr;
}

std::string CnComm::GetOpenFailure() const {
    return m_strOpenFailure;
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

int CnComm::Write(const std::uint8_t* pData, int nCount) {
    if (!IsOpen() || pData == nullptr || nCount <= 0) {
        return 0;
    }
    return m_pDevice->Write(pData, nCount);
}

int CnComm::ReadByte(std::uint8_t* pByte) {
    return m_queue.ReadByte(pByte);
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
std::string CnComm::TakeReaderFailure() {
    if (m_queue.GetCount() > 0) {
        return {};
    }
    return m_queue.TakeFailure();
}
