// A serial port in memory, for the tests of what works the port: the controller and the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "serial/ISerialPort.h"
#include "serial/PortNumber.h"

// Opens every entry whose number is a valid port number, except those in m_missing; what the
// test hands to Receive is what the drain reads; every write, to an open port or not, is kept.
// Window thread only, as the real port.
class CFakeSerialPort : public ISerialPort {
public:
    void SetNotify(IPortNotify* pNotify) override { m_pNotify = pNotify; }
    void SetLineRate(std::uint32_t nRate) override { m_nRate = nRate; }
    // A number that does not open fails with m_strOpenFailure.
    Outcome Open(const SerialPortEntry& port) override;
    // The opening waits until the test delivers the window's PortOpened; FinishOpen then opens
    // as Open would.
    void BeginOpen(const SerialPortEntry& port) override;
    OpenStep FinishOpen() override;
    bool IsOpening() const override { return m_bOpening; }
    void Close() override;
    bool IsOpen() const override { return m_bOpen; }
    std::string LineNote() const override { return m_bOpen ? m_strLineNote : std::string(); }
    Outcome Write(const std::uint8_t* pData, int nCount) override;
    // A run of at most m_nRunLimit bytes, copied out of the queue.
    std::span<const std::uint8_t> PeekReceived() override;
    bool IsReceivedDamaged() const override { return m_bRunDamaged; }
    void ConsumeReceived(std::size_t nCount) override;
    void SetUrgentPair(std::uint8_t, std::uint8_t) override {}
    std::size_t BeginDrain() override {
        m_bNotifyPosted = false;
        return m_queue.size();
    }
    std::size_t GetQueuedCount() override { return m_queue.size(); }
    void HoldNotify() override { m_bNotifyPosted = true; }
    bool IsNotifyPosted() const override { return m_bNotifyPosted; }
    // The failure comes after the bytes received before it, as from the real port.
    Outcome TakeReaderFailure() override {
        if (!m_queue.empty() || m_strFailure.empty()) {
            return Outcome::Ok();
        }
        return Outcome::Failed(std::exchange(m_strFailure, {}));
    }

    // Bytes arrive from the camera.
    // bDamaged: the line reported an error while they came.
    void Receive(const std::vector<std::uint8_t>& bytes, bool bDamaged = false) {
        m_queue.insert(m_queue.end(), bytes.begin(), bytes.end());
        m_damaged.insert(m_damaged.end(), bytes.size(), bDamaged);
    }

    std::vector<std::int32_t> m_missing;       // numbers that do not open
    std::vector<std::int32_t> m_opened;        // every number Open was given
    std::vector<std::string> m_openedDevices;  // and the device of each entry
    std::vector<std::uint32_t> m_openedRates;  // the line rate of each of them
    std::uint32_t m_nRate = 115200;
    std::string m_strOpenFailure;
    std::string m_strLineNote;  // what an open port says of its line
    std::string m_strFailure;   // the reader's failure, once the queue is empty
    std::vector<std::uint8_t> m_written;
    std::function<void(const std::uint8_t* pData, int nCount)> m_onWrite;
    std::deque<std::uint8_t> m_queue;
    std::function<void()> m_onDrained;  // runs once, when the queue is first emptied
    IPortNotify* m_pNotify = nullptr;
    int m_nReads = 0;  // calls of PeekReceived
    // The longest run PeekReceived gives: runs shorter than the queue, as the real port's
    // batches are, split frames and markers anywhere a test likes.
    std::size_t m_nRunLimit = SIZE_MAX;
    bool m_bNotifyPosted = false;  // since the last BeginDrain, by the reader or HoldNotify
    // Outlives the port, so a test can see the close that the port's owner makes as it dies.
    std::shared_ptr<int> m_pCloses = std::make_shared<int>(0);

private:
    Outcome OpenAt(const SerialPortEntry& port, std::uint32_t nRate);

    std::vector<std::uint8_t> m_run;  // what PeekReceived gave last
    std::deque<bool> m_damaged;       // for each byte of m_queue
    bool m_bRunDamaged = false;

    bool m_bOpen = false;
    bool m_bOpening = false;
    SerialPortEntry m_opening;
    std::uint32_t m_nOpeningRate = 0;
};
