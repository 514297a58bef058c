// The serial port's receive queue: bytes appended by the reader thread, taken one at a time by
// the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "serial/Outcome.h"

// Keeps every byte in order of arrival and has no fixed capacity. The queue is in two parts:
// the bytes the reader appended under the lock, and the batch the window thread took out of
// them and serves ReadByte from. ReadByte takes the lock only when its batch is used up, and
// then swaps the two vectors (which keep their capacity, so a steady stream allocates
// nothing): the lock stays off the per-byte path and the reader never waits on the window.
class CReceiveQueue {
public:
    // Reader thread.
    void Append(const std::uint8_t* pData, std::size_t nCount);
    // Reader thread: the reader stopped for why; it comes after every byte appended so far.
    void Fail(Outcome why);

    // Window thread: moves the oldest byte to *pByte and returns 1, or returns 0 when the queue
    // is empty. Never waits for data.
    int ReadByte(std::uint8_t* pByte) {
        if (m_nTakenPos == m_taken.size() && !TakeQueued()) {
            return 0;
        }
        *pByte = m_taken[m_nTakenPos++];
        return 1;
    }

    // Window thread: how many bytes ReadByte would give now.
    std::size_t GetCount();
    // Window thread: the cause that Fail left, once; Ok when there is none.
    Outcome TakeFailure();

private:
    // Replaces the used-up batch with everything queued; false when nothing was.
    bool TakeQueued();

    std::mutex m_mutex;
    std::vector<std::uint8_t> m_queued;  // under m_mutex
    Outcome m_failure;                   // under m_mutex
    std::vector<std::uint8_t> m_taken;   // window thread only
    std::size_t m_nTakenPos = 0;         // window thread only
};
