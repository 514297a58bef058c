// The serial port: a device opened by port number, a reader thread and a receive queue.
#pragma once

#include <cstdint>

#include "serial/ISerialPort.h"
#include "serial/NotifyTarget.h"
#include "serial/PortDevice.h"
#include "serial/ReceiveQueue.h"

class CSerialPortList;

// Port numbers are resolved through the program's serial port list, the one the window shows,
// so a number means the same device for the life of the process. The reader thread moves every
// received byte into the receive queue, which has no fixed capacity and keeps the bytes in
// order, and then posts to the notification target. A device that goes away posts nothing more;
// the port counts as open until Close. The destructor closes an open port.
class CnComm : public ISerialPort {
public:
    explicit CnComm(CSerialPortList& portList);
    ~CnComm() override;

    CnComm(const CnComm&) = delete;
    CnComm& operator=(const CnComm&) = delete;

    void SetNotify(IPortNotify* pNotify) override;
    bool Open(std::int32_t nPort) override;
    void Close() override;
    bool IsOpen() const override;
    std::string GetOpenFailure() const override;
    int Write(const std::uint8_t* pData, int nCount) override;
    int ReadByte(std::uint8_t* pByte) override;
    void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) override;
    std::size_t BeginDrain() override;
    std::size_t GetQueuedCount() override;
    void NotifyAgain() override;
    std::string TakeReaderFailure() override;

private:
    CSerialPortList& m_portList;
    CReceiveQueue m_queue;
    CNotifyTarget m_notify;
    std::int32_t m_nPort = 0;  // the number the last Open was given
    std::string m_strOpenFailure;
    CPortDevice m_device;  // last: its reader uses the queue and the target until it is closed
};
