// The assembler's byte-by-byte results taken together over a run, for the checks that PushBytes
// is PushByte over runs (the assembler's tests and its fuzz target).
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/FrameAssembler.h"

// The PushByte results of the run's bytes together, up to and including the byte that completes
// a frame: what PushBytes must report for the same run.
inline PushRunResult ByteByByte(CFrameAssembler& assembler, const std::uint8_t* pData,
                                std::size_t nCount) {
    PushRunResult run;
    while (run.nTaken < nCount) {
        const PushResult r = assembler.PushByte(pData[run.nTaken++]);
        if (r.bProgress) {
            run.bProgress = true;
            run.nProgressPos = r.nProgressPos;
        }
        run.bFrameStarted = run.bFrameStarted || r.bFrameStarted;
        if (r.bFrameComplete) {
            run.bFrameComplete = true;
            break;
        }
    }
    return run;
}
