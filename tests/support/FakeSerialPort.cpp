/*
 * Plays a serial port from two queues, one of bytes and one of damage flags, which keep the same
 * length. PeekReceived copies a run from the front, and ConsumeReceived then removes as much of it
 * as the caller used. Opening happens at once or in two steps, BeginOpen and FinishOpen, and both
 * ways end in OpenAt, which logs the attempt before judging it.
 */
#include "support/FakeSerialPort.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

Outcome CFakeSerialPort::Open(const SerialPortEntry& port) {
    return OpenAt(port, m_nRate);
}

Outcome CFakeSerialPort::OpenAt(const SerialPortEntry& port, std::uint32_t nRate) {
    const std::int32_t nPort = port.nPort;
    m_opened.push_back(nPort);
    m_openedDevices.push_back(port.strDevice);
    m_openedRates.push_back(nRate);
    // A refused attempt leaves the port closed even if it was open before, and does not count as a
    // close.
    m_bOpen = IsValidPortNumber(nPort) &&
              std::find(m_missing.begin(), m_missing.end(), nPort) == m_missing.end();
    return m_bOpen ? Outcome::Ok() : Outcome::Failed(m_strOpenFailure);
}

void CFakeSerialPort::BeginOpen(const SerialPortEntry& port) {
    Close();
    m_bOpening = true;
    m_opening = port;
    // The rate is fixed here, so a SetLineRate before FinishOpen does not change this opening.
    m_nOpeningRate = m_nRate;
}

OpenStep CFakeSerialPort::FinishOpen() {
    if (!m_bOpening) {
        return {};
    }
    m_bOpening = false;
    Outcome opened = OpenAt(m_opening, m_nOpeningRate);
    const EOpenStep step = opened ? EOpenStep::Opened : EOpenStep::Failed;
    return {step, std::move(opened)};
}

void CFakeSerialPort::Close() {
    // Closing twice, or dropping an opening that is still pending, adds nothing to the count.
    if (m_bOpen) {
        ++*m_pCloses;
    }
    m_bOpen = false;
    m_bOpening = false;
}

Outcome CFakeSerialPort::Write(const std::uint8_t* pData, int nCount) {
    if (m_onWrite) {
        m_onWrite(pData, nCount);
    }
    m_written.insert(m_written.end(), pData, pData + nCount);
    return m_bOpen ? Outcome::Ok() : Outcome::Failed("the port is not open");
}

std::span<const std::uint8_t> CFakeSerialPort::PeekReceived() {
    ++m_nReads;
    m_damaged.resize(m_queue.size(), false);  // tests may fill m_queue directly
    std::size_t nCount = std::min(m_queue.size(), m_nRunLimit);
    m_bRunDamaged = !m_damaged.empty() && m_damaged.front();
    // The run stops where the flag changes, so one flag holds for all its bytes: flags 0, 0, 1
    // give a run of two undamaged bytes, then a run of one damaged byte.
    const auto edge = std::find(m_damaged.begin(), m_damaged.end(), !m_bRunDamaged);
    nCount = std::min(nCount, static_cast<std::size_t>(edge - m_damaged.begin()));
    m_run.assign(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(nCount));
    return m_run;
}

// Taking more than the run held is the caller's fault, made loud.
void CFakeSerialPort::ConsumeReceived(std::size_t nCount) {
    if (nCount > m_run.size()) {
        throw std::logic_error("ConsumeReceived: more bytes than the run held");
    }
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(nCount));
    m_damaged.erase(m_damaged.begin(), m_damaged.begin() + static_cast<std::ptrdiff_t>(nCount));
    m_run.erase(m_run.begin(), m_run.begin() + static_cast<std::ptrdiff_t>(nCount));
    if (nCount > 0 && m_queue.empty() && m_onDrained) {
        // The member is emptied before the callback runs, so the callback may call Receive or set
        // a new m_onDrained.
        std::exchange(m_onDrained, nullptr)();
    }
}
