// The device behind CnComm on this platform: opened by path, read by a reader thread of its own
// into the receive queue, written synchronously, closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Outcome.h"
#include "serial/LineCloser.h"
#include "serial/PortLine.h"

// Window thread only; the reader thread touches only the queue and the notification target,
// which must outlive the device. What differs per platform is CPortLine's.
class CPortDevice {
public:
    // closer: where the closings of every device of the port run, so a later opening knows of
    // one still being given up.
    CPortDevice(CReceiveQueue& queue, CNotifyTarget& notify, CLineCloser closer);
    ~CPortDevice();  // closes an open device

    CPortDevice(const CPortDevice&) = delete;
    CPortDevice& operator=(const CPortDevice&) = delete;

    // Opens strDevice for this process alone at nRate baud, 8N1, discards what waits in the device
    // and starts the reader, which posts nPort with every notification. On failure the device
    // is closed again, and the outcome carries the first cause: the device and the cause in
    // plain words, and the system's code. A rate the device does not take is such a failure.
    // OpenLine and StartReader are its two halves.
    Outcome Open(const std::string& strDevice, std::int32_t nPort, std::uint32_t nRate);
    // The half that can take seconds (a Bluetooth link being set up), without the reader; it
    // touches neither the queue nor the notification target, so it may run on a thread of its
    // own. Fails as Open.
    Outcome OpenLine(const std::string& strDevice, std::uint32_t nRate);
    // After OpenLine, on the window thread: starts the reader. Fails as Open.
    Outcome StartReader(std::int32_t nPort);
    // Stops and joins the reader, discards pending device input and output, puts the line
    // settings back and closes the device. Nothing when not open. Returns within about a second
    // whatever the driver does: a closing the driver holds up goes on in the background, the
    // receive queue and the notification target hear nothing more from it, and until it ends an
    // opening of the same device fails saying so.
    void Close();
    bool IsOpen() const;
    // See CPortLine::LineNote.
    const std::string& LineNote() const { return m_pLine->LineNote(); }
    // Returns once the bytes have left or after 250 ms at the most; fails, naming the device,
    // the failed call and the system's cause, when not every byte left. A write refused because
    // the device has gone (CPortLine::IsLostOnWrite), or one the driver never ends, is also the
    // link's loss: reported once, as the reader reports one, and the reader's own report, if it
    // comes, adds nothing. A write that is only slow (a camera that does not read for a while)
    // fails without being the loss.
    Outcome Write(const std::uint8_t* pData, int nCount);

private:
    // The open line; shared with a closing that outlasts its bound, which keeps it.
    std::shared_ptr<CPortLine> m_pLine;
    CReceiveQueue& m_queue;
    CNotifyTarget& m_notify;
    CLineCloser m_closer;
    std::string m_strDevice;   // the last OpenLine's
    std::int32_t m_nPort = 0;  // the open port's number
};
