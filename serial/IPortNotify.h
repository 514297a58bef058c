// Where the serial port announces received bytes.
#pragma once

#include <cstdint>

// When PostPortReceive is called is CReceiveAnnouncer's to say.
class IPortNotify {
public:
    virtual ~IPortNotify() = default;

    // Announces that received bytes wait in the port's receive queue. Called from the port's
    // reader thread: it must only post (queue an event for the front end's thread) and return
    // at once, never call into the capture pipeline.
    virtual void PostPortReceive(std::int32_t nPort) = 0;

    // An opening begun with ISerialPort::BeginOpen has its result: the front end's thread is to
    // call FinishOpen. Any thread; it must only post.
    virtual void PostPortOpened(std::int32_t nPort) = 0;
};
