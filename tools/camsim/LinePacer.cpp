/*
 * Converts between time since an image began and bytes a serial line has carried, in integers
 * only. BytesAllowed rounds down and TimeFor rounds up, so a caller that sleeps for TimeFor finds
 * its bytes allowed on waking. BytesReleased cuts the allowance to whole pieces of ChunkBytes.
 */
#include "tools/camsim/LinePacer.h"

#include <algorithm>

namespace {

constexpr std::int64_t NANOS_PER_SECOND = 1000000000;

}  // namespace

CLinePacer::CLinePacer(std::int64_t nBaud, std::int64_t nChunkBytes)
    : m_nBaud(nBaud), m_nChunkBytes(nChunkBytes) {}

std::int64_t CLinePacer::BytesAllowed(std::chrono::nanoseconds elapsed) const {
    if (IsUnlimited()) {
        return UNLIMITED;
    }
    const std::int64_t nNanos = elapsed.count();
    if (nNanos <= 0) {
        return 0;
    }
    // Whole seconds and the rest apart, so that hours at a high rate cannot overflow; the
    // remainder term stays below 1e9 * 1e8.
    const std::int64_t nBits = (nNanos / NANOS_PER_SECOND) * m_nBaud +
                               (nNanos % NANOS_PER_SECOND) * m_nBaud / NANOS_PER_SECOND;
    return nBits / BITS_PER_BYTE;
}

std::chrono::nanoseconds CLinePacer::TimeFor(std::int64_t nBytes) const {
    if (IsUnlimited() || nBytes <= 0) {
        return std::chrono::nanoseconds(0);
    }
    const std::int64_t nBits = nBytes * BITS_PER_BYTE;
    // Rounded up, so that BytesAllowed(TimeFor(n)) is never less than n.
    const std::int64_t nRestNanos = ((nBits % m_nBaud) * NANOS_PER_SECOND + m_nBaud - 1) / m_nBaud;
    return std::chrono::nanoseconds((nBits / m_nBaud) * NANOS_PER_SECOND + nRestNanos);
}

std::int64_t CLinePacer::ChunkBytes() const {
    if (IsUnlimited()) {
        return UNLIMITED;
    }
    if (m_nChunkBytes > 0) {
        return m_nChunkBytes;
    }
    // At 115200 baud two milliseconds carry 230 whole bits, so 23 bytes; at 1200 baud they carry 2
    // bits, and the minimum of one keeps BytesReleased from dividing by zero.
    return std::max<std::int64_t>(1, BytesAllowed(std::chrono::milliseconds(2)));
}

std::int64_t CLinePacer::BytesReleased(std::chrono::nanoseconds elapsed,
                                       std::int64_t nTotal) const {
    const std::int64_t nAllowed = BytesAllowed(elapsed);
    if (nAllowed >= nTotal) {
        return nTotal;
    }
    const std::int64_t nChunk = ChunkBytes();
    // With pieces of 23 and 45 of 50 bytes allowed, 23 go out; the check above releases all 50
    // once they are allowed.
    return nAllowed / nChunk * nChunk;
}
