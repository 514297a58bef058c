#include "bench/ProcessSample.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/ProcessCpuTime.h"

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
    sample.dCpuSeconds = ProcessCpuSeconds();
    sample.nRssKb = StatusField("VmRSS");
    sample.nThreads = static_cast<std::int32_t>(StatusField("Threads"));
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    // The iterator's own descriptor is one of them; it is there at every sample alike.
    sample.nFds = static_cast<std::int32_t>(
        std::distance(std::filesystem::begin(fds), std::filesystem::end(fds)));
    return sample;
}
