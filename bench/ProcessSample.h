// What this process holds and has used at one moment, read from the system.
#pragma once

#include <cstdint>

struct ProcessSample {
    double dCpuSeconds = 0.0;   // user and system time of every thread so far
    std::int64_t nRssKb = 0;    // resident memory (VmRSS)
    std::int32_t nFds = 0;      // open descriptors
    std::int32_t nThreads = 0;  // threads

    // Any thread; throws std::runtime_error when /proc cannot be read.
    static ProcessSample Take();
};
