// The portable half of the serial port: the port number rules, the receive queue and the
// notification target. The device and its reader are CPortDevice, per platform.
#include "serial/CnComm.h"

#include <optional>
#include <string>

#include "serial/PortNumber.h"
#include "serial/SerialPortList.h"

CnComm::CnComm(CSerialPortList& portList) : m_portList(portList), m_device(m_queue, m_notify) {}

CnComm::~CnComm() {
    Close();
}

void CnComm::SetNotify(IPortNotify* pNotify) {
    m_notify.Set(pNotify);
}

bool CnComm::Open(std::int32_t nPort) {
    m_strOpenFailure = "COM" + std::to_string(nPort) + ": no such serial port";
    if (!IsValidPortNumber(nPort)) {
        return false;
    }
    Close();
    m_queue.TakeFailure();  // the last opening's, no longer news
    m_notify.Rearm();
    m_nPort = nPort;
    const std::optional<std::string> strDevice = m_portList.FindDevice(nPort);
    if (!strDevice) {
        return false;
    }
    if (!m_device.Open(*strDevice, nPort)) {
        m_strOpenFailure = m_device.GetOpenFailure();
        return false;
    }
    m_strOpenFailure.clear();
    return true;
}

std::string CnComm::GetOpenFailure() const {
    return m_strOpenFailure;
}

void CnComm::Close() {
    m_device.Close();
}

bool CnComm::IsOpen() const {
    return m_device.IsOpen();
}

int CnComm::Write(const std::uint8_t* pData, int nCount) {
    if (!IsOpen() || pData == nullptr || nCount <= 0) {
        return 0;
    }
    return m_device.Write(pData, nCount);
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

void CnComm::NotifyAgain() {
    m_notify.DrainAgain(m_nPort);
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
