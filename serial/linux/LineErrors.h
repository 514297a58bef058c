// The line's error counts (framing, overrun, parity, break, the driver's buffer overflowing), as
// drivers of real UARTs and USB adapters keep them: a read alone cannot tell that bytes were lost
// or changed on the way.
#pragma once

#include <cstdint>

// The counts that tell of damaged bytes, as the kernel gives them.
struct LineErrorCounts {
    std::int64_t nFrame = 0;
    std::int64_t nOverrun = 0;
    std::int64_t nParity = 0;
    std::int64_t nBreak = 0;
    std::int64_t nBufferOverrun = 0;

    bool operator==(const LineErrorCounts&) const = default;
};

// Reader thread only. A device whose driver keeps no counts (a pseudo-terminal, most virtual
// ports) reports no error, ever.
class CLineErrors {
public:
    // Takes the device's counts as they stand, so errors before it are not this opening's.
    void Start(int nFd);
    // Whether the line reported an error since the last call (or Start).
    bool Rose(int nFd);

    // Whether any count in now is above its value in before.
    static bool AnyRose(const LineErrorCounts& before, const LineErrorCounts& now);

private:
    bool m_bCounted = false;  // the driver keeps counts
    LineErrorCounts m_last;
};
