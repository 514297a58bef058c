// One opening of a device on this platform: the line, set up, and its reader thread. CPortDevice
// does around it what every platform does alike; each platform implements the rest in a file
// of its own (serial/linux/PortLine.cpp, serial/win32/PortLine.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Outcome.h"

class CNotifyTarget;
class CReceiveQueue;

// Window thread only, except ReportLoss; the reader touches only the queue and the notification
// target, which must outlive the line. A closing that outlasts its bound keeps the line it closes.
class CPortLine {
public:
    // How long a write may take before what has not left counts as failed.
    static constexpr std::chrono::milliseconds WRITE_LIMIT{250};

    CPortLine(CReceiveQueue& queue, CNotifyTarget& notify);
    ~CPortLine();

    CPortLine(const CPortLine&) = delete;
    CPortLine& operator=(const CPortLine&) = delete;

    // strDevice as the user reads it in a failure ("COM5" for "\\.\COM5").
    static std::string Name(const std::string& strDevice);
    // The opening refused because this program's last closing of strDevice still runs.
    static Outcome StillGivingUp(const std::string& strDevice);
    // The link's loss in the user's words, from a failed WriteOnce that IsLostOnWrite.
    static std::string WriteLoss(const Outcome& written);

    // Opens strDevice and sets up its line, as CPortDevice::OpenLine; on failure what got done
    // is undone.
    Outcome Open(const std::string& strDevice, std::uint32_t nRate);
    // Starts the reader, which posts nPort with every notification; the loss may be reported
    // again. On failure the caller closes the line.
    Outcome StartReader(const std::string& strDevice, std::int32_t nPort);
    // As Close begins: stops the reader here where that is prompt whatever the driver does, so
    // the queue and the notification target hear nothing after Close. Where it is not, Close
    // stops it within the closing's bound, and CutOff keeps one that outlasts the bound quiet.
    void BeginClose();
    // Stops the reader, discards pending input and output, puts the line settings back and
    // closes the device. May block on the driver: CPortDevice runs it with a bound.
    void Close();
    // The closing was given up on: the reader, should it wake, tells nobody anything more.
    void CutOff();
    bool IsOpen() const;
    // After a successful Open: what of the line settings the driver would not take, as one line
    // for the user; empty when it took them all.
    const std::string& LineNote() const { return m_strLineNote; }
    // One write, waiting at most WRITE_LIMIT: *pWritten counts what left; a failure's line is the
    // failed call and the system's words for its cause, with its code.
    Outcome WriteOnce(const std::uint8_t* pData, int nCount, int* pWritten);
    // Right after a WriteOnce that failed with the system's code nCode: whether the device has
    // gone, so that the link is lost though the reads may wait on (a Bluetooth link whose reads
    // wait for ever). Where the code alone cannot tell, the device is asked.
    bool IsLostOnWrite(int nCode);

    // The link's loss, told once an opening, whichever end notices it first (the reader or a
    // write): the queue fails with failure and the window is told for nPort. Any thread.
    void ReportLoss(const Outcome& failure, std::int32_t nPort);

private:
    struct System;  // the platform's own state and reader

    CReceiveQueue& m_queue;
    CNotifyTarget& m_notify;
    // The loss was reported for this opening.
    std::atomic<bool> m_bLossReported{false};
    std::string m_strLineNote;  // Open's thread, then the window thread's
    std::unique_ptr<System> m_pSystem;
};
