// What each thread of this process has used at one moment, read from /proc/self/task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ThreadSample {
    std::int32_t nTid = 0;
    std::string strName;            // comm: what the thread calls itself
    double dCpuSeconds = 0.0;       // user and system time so far, in whole clock ticks
    double dRunSeconds = 0.0;       // time on a processor so far, to the nanosecond (schedstat)
    std::int64_t nVoluntary = 0;    // times it gave up the processor to wait: its wake-ups
    std::int64_t nInvoluntary = 0;  // times it was preempted

    // Every thread now. A thread that ends while being read is left out. Any thread; throws
    // std::runtime_error when /proc cannot be read or parsed.
    static std::vector<ThreadSample> TakeAll();
};
