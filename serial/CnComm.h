// The serial port: a device opened by port number, a reader thread and a receive queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/ISerialPort.h"
#include "serial/LineCloser.h"
#include "serial/LineRate.h"
#include "serial/NotifyTarget.h"
#include "serial/PortDevice.h"
#include "serial/ReceiveQueue.h"

// The port opens the device of the entry it is given, as the port list gave it: nothing looks
// the device up again. The reader thread moves every
// received byte into the receive queue, which has no fixed capacity and keeps the bytes in
// order, and then posts to the notification target. A device that goes away posts nothing more;
// the port counts as open until Close. BeginOpen opens the line on a thread of its own, which
// touches nothing of this object: the window thread adopts the opened line in FinishOpen and
// starts the reader there. The destructor closes an open port and gives up an opening.
class CnComm : public ISerialPort {
public:
    CnComm() = default;
    ~CnComm() override;

    CnComm(const CnComm&) = delete;
    CnComm& operator=(const CnComm&) = delete;

    void SetNotify(IPortNotify* pNotify) override;
    void SetLineRate(std::uint32_t nRate) override { m_nRate = nRate; }
    Outcome Open(const SerialPortEntry& port) override;
    void BeginOpen(const SerialPortEntry& port) override;
    OpenStep FinishOpen() override;
    bool IsOpening() const override;
    void Close() override;
    bool IsOpen() const override;
    std::string LineNote() const override;
    Outcome Write(const std::uint8_t* pData, int nCount) override;
    std::span<const std::uint8_t> PeekReceived() override;
    bool IsReceivedDamaged() const override;
    void ConsumeReceived(std::size_t nCount) override;
    void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) override;
    std::size_t BeginDrain() override;
    std::size_t GetQueuedCount() override;
    void HoldNotify() override;
    bool IsNotifyPosted() const override;
    Outcome TakeReaderFailure() override;

    // For tests: how many opening threads run now, given-up ones included. Close does not wait
    // for a given-up opening (it can take seconds), so only this tells a test that the opening
    // has closed what it opened late and will post nothing more.
    int GetOpeningThreadCount() const { return m_pOpeningThreads->load(); }

private:
    struct Opening;
    // Closes the port and resets the state for opening port.
    void PrepareOpen(const SerialPortEntry& port);

    CReceiveQueue m_queue;
    CNotifyTarget m_notify;
    IPortNotify* m_pNotify = nullptr;  // where an opening's result is announced
    std::int32_t m_nPort = 0;          // the number of the last opening's entry
    std::uint32_t m_nRate = LineRate::DEFAULT;
    CLineCloser m_closer;                 // every device of the port closes through it
    std::shared_ptr<Opening> m_pOpening;  // shared with the opening's thread
    // Shared with every opening's thread, which counts itself out as it ends.
    std::shared_ptr<std::atomic<int>> m_pOpeningThreads = std::make_shared<std::atomic<int>>(0);
    // Last: its reader uses the queue and the target until it is closed.
    std::unique_ptr<CPortDevice> m_pDevice;
};
