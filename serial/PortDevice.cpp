// What the device does alike on every platform; the rest is its line's (CPortLine).
#include "serial/PortDevice.h"

#include <chrono>
#include <string>
#include <utility>

namespace {

// How long Close waits for the device to be closed, which a stuck driver may hold up for
// minutes; and an opening, for a closing past that.
constexpr auto CLOSE_LIMIT = std::chrono::milliseconds(1500);
constexpr auto GIVEN_UP_WAIT = std::chrono::milliseconds(2000);

}  // namespace

CPortDevice::CPortDevice(CReceiveQueue& queue, CNotifyTarget& notify, CLineCloser closer)
    : m_pLine(std::make_shared<CPortLine>(queue, notify)),
      m_queue(queue),
      m_notify(notify),
      m_closer(std::move(closer)) {}

CPortDevice::~CPortDevice() {
    Close();
}

Outcome CPortDevice::Open(const std::string& strDevice, std::int32_t nPort, std::uint32_t nRate) {
    Outcome outcome = OpenLine(strDevice, nRate);
    return outcome ? StartReader(nPort) : outcome;
}

// The port's last closing, given up on, still holds the device: an opening now would be refused
// in words of no use to the user ("access denied", or the port in use by this very program).
Outcome CPortDevice::OpenLine(const std::string& strDevice, std::uint32_t nRate) {
    m_strDevice = strDevice;
    if (m_closer.IsGivingUp(strDevice) && !m_closer.WaitGivenUp(strDevice, GIVEN_UP_WAIT)) {
        return CPortLine::StillGivingUp(strDevice);
    }
    return m_pLine->Open(strDevice, nRate);
}

Outcome CPortDevice::StartReader(std::int32_t nPort) {
    m_nPort = nPort;
    Outcome started = m_pLine->StartReader(m_strDevice, nPort);
    if (!started) {
        m_pLine->Close();
    }
    return started;
}

// The window thread never waits on the driver beyond the bound: the closing runs on a thread of
// its own and, given up on, keeps this opening's line, while the device starts afresh.
void CPortDevice::Close() {
    if (!IsOpen()) {
        return;
    }
    m_pLine->BeginClose();
    std::shared_ptr<CPortLine> pLine = m_pLine;
    if (!m_closer.Close(
            m_strDevice, [pLine] { pLine->Close(); }, CLOSE_LIMIT)) {
        pLine->CutOff();
        m_pLine = std::make_shared<CPortLine>(m_queue, m_notify);
    }
}

bool CPortDevice::IsOpen() const {
    return m_pLine->IsOpen();
}

// A write the driver refuses as gone, or one it never ends, is the link's loss, in the words the
// reader would use for it. A write that ended with bytes still to go (a driver's own timeout)
// fails too, though not as the loss.
Outcome CPortDevice::Write(const std::uint8_t* pData, int nCount) {
    int nWritten = 0;
    const Outcome written = m_pLine->WriteOnce(pData, nCount, &nWritten);
    const std::string strName = CPortLine::Name(m_strDevice);
    if (!written) {
        if (m_pLine->IsLostOnWrite(written.nSystemCode)) {
            m_pLine->ReportLoss(Outcome::Failed(CPortLine::WriteLoss(written), written.nSystemCode),
                                m_nPort);
        }
        return Outcome::Failed(strName + ": " + written.strLine, written.nSystemCode);
    }
    if (nWritten < nCount) {
        return Outcome::Failed(strName + ": write: " + std::to_string(nWritten) + " of " +
                               std::to_string(nCount) + " bytes left within " +
                               std::to_string(CPortLine::WRITE_LIMIT.count()) + " ms");
    }
    return Outcome::Ok();
}
