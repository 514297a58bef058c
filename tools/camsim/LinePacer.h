// The schedule of a serial line: how many bytes may have gone out a given time after an
// image began.
#pragma once

#include <chrono>
#include <cstdint>

// Counting from the start of the image, never from the last write, keeps the average rate exact
// however late each wake-up comes. Pure and immutable: any thread may call.
class CLinePacer {
public:
    // 8N1: a start bit, eight data bits and a stop bit per byte.
    static constexpr std::int64_t BITS_PER_BYTE = 10;
    // No limit: the answer for a line rate of 0.
    static constexpr std::int64_t UNLIMITED = INT64_MAX;

    // nBaud 0 means unlimited; otherwise 1 to 100,000,000. nChunkBytes is the size of the pieces
    // the line is written in; 0 chooses about two milliseconds of line time.
    explicit CLinePacer(std::int64_t nBaud, std::int64_t nChunkBytes = 0);

    bool IsUnlimited() const { return m_nBaud == 0; }

    // Bytes the line has carried when elapsed has passed since the image began (rounded down).
    // A negative time gives 0.
    std::int64_t BytesAllowed(std::chrono::nanoseconds elapsed) const;

    // The earliest time after the start of the image at which nBytes have been allowed; zero
    // when unlimited.
    std::chrono::nanoseconds TimeFor(std::int64_t nBytes) const;

    // Bytes worth waking up for: the piece size given, or else about two milliseconds of line
    // time, at least one byte.
    std::int64_t ChunkBytes() const;

    // Of nTotal bytes, those that may go out when elapsed has passed: whole pieces only, so that
    // a piece leaves once the line rate allows all of its bytes, and the last, shorter piece
    // once all nTotal are allowed. Unlimited: nTotal.
    std::int64_t BytesReleased(std::chrono::nanoseconds elapsed, std::int64_t nTotal) const;

private:
    std::int64_t m_nBaud;
    std::int64_t m_nChunkBytes;
};
