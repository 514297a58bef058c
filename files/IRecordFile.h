// A file that a recording is written into: at any offset, brought to the disk on demand, cut
// back after a failed write.
#pragma once

#include <cstdint>
#include <span>

#include "base/Outcome.h"

// A recording grows at its end and has its sizes and counts mended in place, so writes go to an
// offset. Every refusal carries the path and the cause, as a save's error does. The owner's
// thread only.
class IRecordFile {
public:
    virtual ~IRecordFile() = default;

    // Writes every byte at nOffset, growing the file when that is past its end. A write that
    // is refused may have written part of the bytes.
    virtual Outcome Write(std::uint64_t nOffset, std::span<const std::uint8_t> bytes) = 0;
    // Brings what was written to the disk, so a power cut keeps it.
    virtual Outcome Sync() = 0;
    // Cuts the file to nSize bytes, so a picture a full disk cut leaves nothing behind.
    virtual Outcome Truncate(std::uint64_t nSize) = 0;
    // Closes the file; the object may only be destroyed after. A close that fails may have lost
    // what was written last.
    virtual Outcome Close() = 0;
};
