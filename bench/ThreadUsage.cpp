/*
 * Turns two sets of running totals into what each thread used between them, then reports it by
 * role and by thread. The constructor pairs the samples by thread id, subtracts the earlier from
 * the later and attaches a role. Print only sums and divides these stored differences, so it can
 * be called repeatedly and with the span's length known later.
 */
#include "bench/ThreadUsage.h"

#include <cstdio>
#include <map>

namespace {

// The constructor assigns these same spellings; a role missing here would still get its thread
// line but no summed figures.
const char* const ROLES[] = {"window", "reader", "other"};

}  // namespace

CThreadUsage::CThreadUsage(const std::vector<ThreadSample>& start,
                           const std::vector<ThreadSample>& end, std::int32_t nWindowTid,
                           const std::set<std::int32_t>& readerTids) {
    std::map<std::int32_t, ThreadSample> before;
    for (const ThreadSample& sample : start) {
        before[sample.nTid] = sample;
    }
    for (const ThreadSample& after : end) {
        const ThreadSample first = before.count(after.nTid) ? before[after.nTid] : ThreadSample{};
        Used used;
        used.strRole = after.nTid == nWindowTid       ? "window"
                       : readerTids.count(after.nTid) ? "reader"
                                                      : "other";
        // The copy keeps the id and the name from the later sample; only the four totals become
        // differences, so 5.0 s at the start and 7.5 s at the end leave 2.5 s.
        used.thread = after;
        used.thread.dCpuSeconds -= first.dCpuSeconds;
        used.thread.dRunSeconds -= first.dRunSeconds;
        used.thread.nVoluntary -= first.nVoluntary;
        used.thread.nInvoluntary -= first.nInvoluntary;
        m_used.push_back(used);
    }
}

void CThreadUsage::Print(double dSeconds) const {
    for (const char* szRole : ROLES) {
        int nThreads = 0;
        double dCpu = 0.0;
        double dRun = 0.0;
        double dVoluntary = 0.0;
        double dInvoluntary = 0.0;
        for (const Used& used : m_used) {
            // A std::string on the left makes this compare the text, not pointers. A role without
            // threads still prints its lines, with zeros.
            if (used.strRole == szRole) {
                ++nThreads;
                dCpu += used.thread.dCpuSeconds;
                dRun += used.thread.dRunSeconds;
                dVoluntary += static_cast<double>(used.thread.nVoluntary);
                dInvoluntary += static_cast<double>(used.thread.nInvoluntary);
            }
        }
        std::printf("%s_threads %d\n", szRole, nThreads);
        // A role's sum can pass 1: two threads with 6 s each over 10 s give 1.2. dSeconds divides
        // every figure, so it must be above zero.
        std::printf("%s_cpu_fraction %.6g\n", szRole, dCpu / dSeconds);
        std::printf("%s_run_fraction %.6g\n", szRole, dRun / dSeconds);
        std::printf("%s_wakeups_per_second %.6g\n", szRole, dVoluntary / dSeconds);
        std::printf("%s_preemptions_per_second %.6g\n", szRole, dInvoluntary / dSeconds);
    }
    for (const Used& used : m_used) {
        std::printf("thread_%d %s (%s): cpu %.4f (run %.4f), %.1f wake-ups/s, %.1f preemptions/s\n",
                    used.thread.nTid, used.strRole.c_str(), used.thread.strName.c_str(),
                    used.thread.dCpuSeconds / dSeconds, used.thread.dRunSeconds / dSeconds,
                    static_cast<double>(used.thread.nVoluntary) / dSeconds,
                    static_cast<double>(used.thread.nInvoluntary) / dSeconds);
    }
}
