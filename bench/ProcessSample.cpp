#include "bench/ProcessSample.h"

#include <time.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// The number after "strKey:" in /proc/self/status.
std::int64_t StatusField(const std::string& strKey) {
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine)) {
        if (strLine.rfind(strKey + ":", 0) == 0) {
            return std::stoll(strLine.substr(strKey.size() + 1));
        }
    }
    throw std::runtime_error("/proc/self/status has no " + strKey);
}

}  // namespace

ProcessSample ProcessSample::Take() {
    ProcessSample sample;
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) != 0) {
        throw std::runtime_error("clock_gettime(CLOCK_PROCESS_CPUTIME_ID) failed");
    }
    sample.dCpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    sample.nRssKb = StatusField("VmRSS");
    sample.nThreads = static_cast<std::int32_t>(StatusField("Threads"));
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    // The iterator's own descriptor is one of them; it is there at every sample alike.
    sample.nFds = static_cast<std::int32_t>(
        std::distance(std::filesystem::begin(fds), std::filesystem::end(fds)));
    return sample;
}
