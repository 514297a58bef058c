// The serial port's receive queue: bytes appended by the reader thread, taken by the window
// thread in runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/Outcome.h"

// Keeps every byte in order of arrival and has no fixed capacity. The queue is in two parts:
// the bytes the reader appended under the lock, and the batch the window thread took out of
// them and serves PeekRun from. That takes the lock only when the batch is used up, and then
// swaps the two vectors (which keep their capacity, so a steady stream allocates nothing): the
// lock stays off the path of every run and the reader never waits on the window.
class CReceiveQueue {
public:
    // Reader thread. bLineError: the line reported an error (an overrun, a framing error) while
    // these bytes came. The driver tells of an error at the earliest with the bytes it concerns
    // and at the latest with the next bytes it hands over, so both are marked damaged.
    void Append(const std::uint8_t* pData, std::size_t nCount, bool bLineError = false);
    // Reader thread: the reader stopped for why; it comes after every byte appended so far.
    void Fail(Outcome why);

    // Window thread: the oldest bytes, in place: the rest of the batch, or everything queued
    // when that is used up. Never waits for data. Valid until the next PeekRun; the
    // reader never touches the batch, so bytes it appends meanwhile leave the run as it is.
    // A run is all damaged bytes or all sound ones (IsRunDamaged).
    std::span<const std::uint8_t> PeekRun() {
        if (m_nTakenPos == m_taken.size() && !TakeQueued()) {
            return {};
        }
        const std::span<const std::uint8_t> rest =
            std::span<const std::uint8_t>(m_taken).subspan(m_nTakenPos);
        if (m_damaged.empty()) {
            m_bRunDamaged = false;
            return rest;
        }
        return LimitToDamage(rest);
    }
    // Window thread: whether the run PeekRun gave last came while the line reported an error.
    bool IsRunDamaged() const { return m_bRunDamaged; }
    // Window thread: takes the first nCount bytes of the run PeekRun gave.
    void ConsumeRun(std::size_t nCount) { m_nTakenPos += nCount; }

    // Window thread: how many bytes wait, in the batch and queued behind it.
    std::size_t GetCount();
    // Window thread: the cause that Fail left, once; Ok when there is none.
    Outcome TakeFailure();

private:
    // Bytes [nFrom, nTo) of the stream, counted from the first byte ever appended.
    struct Range {
        std::uint64_t nFrom = 0;
        std::uint64_t nTo = 0;
    };

    // Replaces the used-up batch with everything queued; false when nothing was.
    bool TakeQueued();
    // The part of rest up to the next edge of a damaged range, and whether it lies inside one.
    std::span<const std::uint8_t> LimitToDamage(std::span<const std::uint8_t> rest);

    std::mutex m_mutex;
    std::vector<std::uint8_t> m_queued;  // under m_mutex
    Outcome m_failure;                   // under m_mutex
    std::vector<Range> m_newDamage;      // under m_mutex, until the window takes it
    std::uint64_t m_nAppended = 0;       // under m_mutex: the stream position after m_queued
    bool m_bDamageCarries = false;       // under m_mutex: the next bytes appended are damaged
    std::vector<std::uint8_t> m_taken;   // window thread only
    std::size_t m_nTakenPos = 0;         // window thread only
    std::uint64_t m_nTakenFrom = 0;      // window thread only: the stream position of m_taken[0]
    std::deque<Range> m_damaged;         // window thread only: ranges not yet passed
    bool m_bRunDamaged = false;          // window thread only
};
