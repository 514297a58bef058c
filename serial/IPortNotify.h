// Where the serial port announces received bytes.
#pragma once

#include <cstdint>

class IPortNotify {
public:
    virtual ~IPortNotify() = default;

    // Announces that received bytes wait in the port's receive queue. Called from the port's
    // reader thread: it must only post (queue an event for the window thread) and return at
    // once, never call into the capture pipeline.
    virtual void PostPortReceive(std::int32_t nPort) = 0;
};
