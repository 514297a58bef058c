// The serial port's receive queue: bytes appended by the reader thread, taken by the window
// thread one at a time or in runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "serial/Outcome.h"

// Keeps every byte in order of arrival and has no fixed capacity. The queue is in two parts:
// the bytes the reader appended under the lock, and the batch the window thread took out of
// them and serves ReadByte and PeekRun from. Those take the lock only when the batch is used
// up, and then swap the two vectors (which keep their capacity, so a steady stream allocates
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

    // Window thread: the oldest bytes, in place: the rest of the batch ReadByte serves from, or
    // everything queued when that is used up. Valid until the next ReadByte or PeekRun; the
    // reader never touches the batch, so bytes it appends meanwhile leave the run as it is.
    std::span<const std::uint8_t> PeekRun() {
        if (m_nTakenPos == m_taken.size() && !TakeQueued()) {
            return {};
        }
        return std::span<const std::uint8_t>(m_taken).subspan(m_nTakenPos);
    }
    // Window thread: takes the first nCount bytes of the run PeekRun gave.
    void ConsumeRun(std::size_t nCount) { m_nTakenPos += nCount; }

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
