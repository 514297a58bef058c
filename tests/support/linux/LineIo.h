// Reading and writing one end of a pseudo-terminal as a test does: with time limits, so that a
// stuck viewer or camera fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <cstddef>

#include "support/TestFrames.h"

// What a hang-up on the descriptor means to a read. A master reports one while no one holds
// the terminal, which may be only until the viewer opens it; a terminal reports one when the
// camera has closed the master for good.
enum class EHangUp { Wait, Ends };

// Writes every byte to a non-blocking descriptor, waiting while the terminal is full. False when
// a write fails or nothing is taken for stall.
bool WriteAllBytes(int fd, const Bytes& data, std::chrono::milliseconds stall);

// Reads until nCount bytes came, the time is up or, with EHangUp::Ends, the far end is gone;
// returns what was read, never more than nCount bytes.
Bytes ReadBytes(int fd, std::size_t nCount, std::chrono::milliseconds limit, EHangUp eHangUp);
