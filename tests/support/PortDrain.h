// Taking received bytes out of a serial port as the window thread does, for the port's tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class ISerialPort;

// Takes at most nMost received bytes that wait now, run after run, adding them to *pInto unless
// that is null; returns how many it took. Never waits.
std::size_t TakeReceived(ISerialPort& port, std::size_t nMost, std::vector<std::uint8_t>* pInto);

// Begins a drain (bytes that arrive from now on bring a new notification), then takes bytes
// until nCount came or the time is up, looking again every millisecond while none wait.
std::vector<std::uint8_t> DrainPort(ISerialPort& port, std::size_t nCount,
                                    std::chrono::milliseconds limit);

// Waits until the reader has queued nCount bytes or more, taking none: true then, false when the
// time ran out first.
bool WaitForQueued(ISerialPort& port, std::size_t nCount, std::chrono::milliseconds limit);
