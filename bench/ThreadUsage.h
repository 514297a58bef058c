// How much of the processor each thread used over a measured window, by its role in the viewer.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bench/ThreadSample.h"

// Pure arithmetic on two sets of samples; any thread.
class CThreadUsage {
public:
    // nWindowTid is the window thread; readerTids are the threads the open port started. Every
    // other thread is "other". A thread missing at the start began inside the window and counts
    // from zero; one missing at the end is left out.
    CThreadUsage(const std::vector<ThreadSample>& start, const std::vector<ThreadSample>& end,
                 std::int32_t nWindowTid, const std::set<std::int32_t>& readerTids);

    // Prints "key value" lines over dSeconds: for each role (window, reader, other) the summed
    // cpu_fraction (from clock ticks), run_fraction (from nanoseconds), wakeups_per_second
    // (voluntary switches) and preemptions_per_second, the number of its threads, and one line
    // per thread.
    void Print(double dSeconds) const;

private:
    struct Used {
        std::string strRole;
        ThreadSample thread;  // the differences: CPU seconds and switches inside the window
    };

    std::vector<Used> m_used;
};
