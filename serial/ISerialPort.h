// The serial port as the capture controller uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/Outcome.h"
#include "serial/SerialPortEntry.h"

class IPortNotify;

// Where an opening begun with BeginOpen stands.
enum class EOpenStep {
    Waiting,  // no result yet, or none for this opening (it was given up)
    Opened,
    Failed,
};

struct OpenStep {
    EOpenStep step = EOpenStep::Waiting;
    Outcome why;  // Failed: the cause

    bool operator==(EOpenStep other) const { return step == other; }
};

// All calls come from the window thread. The port's own reader thread fills the receive queue
// and posts to the notification target; it never calls anything else.
class ISerialPort {
public:
    virtual ~ISerialPort() = default;

    // Receive notifications go to pNotify from now on (nullptr: none are posted).
    virtual void SetNotify(IPortNotify* pNotify) = 0;

    // The rate in baud that the next Open or BeginOpen sets (LineRate::DEFAULT until this is
    // called); a port that is open keeps its rate until it is opened again.
    virtual void SetLineRate(std::uint32_t nRate) = 0;

    // Opens the device of port, the port list's entry (an entry without a device fails at once,
    // naming the entry and leaving an open port as it is), at the line rate, 8N1, for this
    // process alone and starts the reader, whose notifications carry port's number. A rate the
    // device does not take is a failure. A port that is open is closed first. On failure the
    // port is closed, and the outcome's line names the device and the cause in plain words, with
    // what to do for the usual causes ("/dev/ttyUSB0: in use by minicom (pid 4242)").
    virtual Outcome Open(const SerialPortEntry& port) = 0;

    // Opens as Open does, but off the window thread: opening a Bluetooth port sets up the radio
    // link, which takes seconds, and 10 to 20 seconds to fail when the camera is off. Returns at
    // once; the result is announced with IPortNotify::PostPortOpened, and FinishOpen then takes
    // it. A port that is open or opening is closed first. Close gives the opening up: a late
    // success is closed and dropped, and nothing is announced for it.
    virtual void BeginOpen(const SerialPortEntry& port) = 0;
    // After PostPortOpened: Opened when the port is open now, Failed (with the cause, as Open
    // gives it) when it is not, Waiting when the announcement was for an opening that has been
    // given up since.
    virtual OpenStep FinishOpen() = 0;
    // Between BeginOpen and the FinishOpen that takes its result.
    virtual bool IsOpening() const = 0;

    // Stops the reader and waits for it to end (it wakes on its stop signal at once, so this
    // takes milliseconds), discards pending device input and output and closes the device. The
    // receive queue keeps what it holds. Nothing when not open.
    virtual void Close() = 0;

    virtual bool IsOpen() const = 0;
    // While open: what of the line settings the device would not take (a driver that refuses
    // every setting is opened all the same), as one line for the user; empty when it took them
    // all.
    virtual std::string LineNote() const = 0;

    // Writes synchronously; returns once the bytes have left, or after 250 ms on Linux; on
    // Windows a write the driver has not finished by then is cancelled, which may take 500 ms
    // more, so 750 ms at the most.
    // Fails when the port is not open, or when not every byte left: the line names the port and
    // the failed call with the system's words. A write that finds the device gone also reports
    // the link's loss as the reader does (TakeReaderFailure), once. Nothing to write is Ok.
    virtual Outcome Write(const std::uint8_t* pData, int nCount) = 0;

    // The oldest bytes of the receive queue, as one run in place, so the window thread can look
    // at many bytes for one call; empty when the queue is. The bytes stay queued until
    // ConsumeReceived takes them, and the run stays valid until the next call that takes or
    // looks at received bytes. It may hold fewer than GetQueuedCount. Never waits for data;
    // works whether or not the port is open.
    // A run never mixes bytes that came while the line reported an error with sound ones.
    virtual std::span<const std::uint8_t> PeekReceived() = 0;
    // Whether the run PeekReceived gave last came while the line reported an error (an overrun,
    // a framing error): bytes that may be wrong or have gaps.
    virtual bool IsReceivedDamaged() const = 0;
    // Takes the first nCount bytes of the run PeekReceived gave (at most its size) out of the
    // queue: a caller that stops early leaves the rest for later.
    virtual void ConsumeReceived(std::size_t nCount) = 0;

    // The window thread begins to take bytes: returns how many wait. Until this call one posted
    // notification stands for every byte that arrives; bytes that arrive after it bring a new
    // one.
    virtual std::size_t BeginDrain() = 0;

    // Received bytes that hold nFirst followed by nSecond are announced at once; others may be
    // announced a short while later (at most a CReceiveAnnouncer::TICK), together. Until this is
    // called every received piece is announced at once.
    virtual void SetUrgentPair(std::uint8_t nFirst, std::uint8_t nSecond) = 0;

    // How many received bytes wait to be taken now, in every run PeekReceived would give.
    virtual std::size_t GetQueuedCount() = 0;

    // A drain left bytes, and the window thread drains again by itself: bytes that arrive until
    // its next BeginDrain post nothing, so no notification waits in front of its other events.
    virtual void HoldNotify() = 0;
    // Whether a receive notification was posted since the last BeginDrain: one may be waiting in
    // the window thread's queue.
    virtual bool IsNotifyPosted() const = 0;

    // Why the reader stopped receiving while the port was open (the device or the system
    // failed), once, after the bytes received before it were read; Ok when it did not. The
    // port then stays open but receives nothing more until it is opened again.
    virtual Outcome TakeReaderFailure() = 0;
};
