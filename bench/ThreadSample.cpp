/*
 * Walks the kernel's folders of this process's threads and turns four small text files of each
 * into one record. TakeAll reads all four texts before parsing any of them, and drops the thread
 * if one could not be opened. The files are read one after another, so the figures of a record lie
 * close together in time but not at one instant. They are running totals, so use over a span comes
 * from subtracting two samples, as CThreadUsage does.
 */
#include "bench/ThreadSample.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

// Only a failed open gives nullopt. A file that opens but yields nothing comes back as an empty
// string, which is why TakeAll also tests the stat text for emptiness.
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// utime and stime, fields 14 and 15 of stat. The name before them is in parentheses and may
// hold spaces or parentheses itself, so the fields are counted from the last ')'.
double CpuSecondsFromStat(const std::string& strStat) {
    const std::size_t nClose = strStat.rfind(')');
    if (nClose == std::string::npos) {
        throw std::runtime_error("unreadable task stat: " + strStat);
    }
    std::istringstream fields(strStat.substr(nClose + 1));
    // The loop discards eleven words, fields 3 to 13, so the next read starts at utime. A text
    // that ends early leaves the stream failed, and the check below throws.
    std::string strField;
    // After the name: state (3), ppid (4) ... minflt and so on up to utime (14).
    for (int i = 3; i < 14 && fields >> strField; ++i) {
    }
    long long nUser = 0;
    long long nSystem = 0;
    if (!(fields >> nUser >> nSystem)) {
        throw std::runtime_error("task stat without utime and stime: " + strStat);
    }
    static const long nTicks = ::sysconf(_SC_CLK_TCK);
    if (nTicks <= 0) {
        throw std::runtime_error(std::string("sysconf(_SC_CLK_TCK): ") + std::strerror(errno));
    }
    // With 100 ticks a second, 250 user and 50 system ticks give 3.0 s.
    return static_cast<double>(nUser + nSystem) / static_cast<double>(nTicks);
}

// The first field of schedstat: nanoseconds spent running.
double RunSecondsFromSchedstat(const std::string& strSchedstat) {
    std::istringstream fields(strSchedstat);
    long long nNanos = 0;
    if (!(fields >> nNanos)) {
        throw std::runtime_error("unreadable task schedstat: " + strSchedstat);
    }
    return static_cast<double>(nNanos) * 1e-9;
}

std::int64_t StatusField(const std::string& strStatus, const std::string& strKey) {
    std::istringstream lines(strStatus);
    for (std::string strLine; std::getline(lines, strLine);) {
        // The key must stand at the start of the line: "voluntary_ctxt_switches" is also the tail
        // of "nonvoluntary_ctxt_switches".
        if (strLine.rfind(strKey + ":", 0) == 0) {
            return std::stoll(strLine.substr(strKey.size() + 1));
        }
    }
    throw std::runtime_error("task status has no " + strKey);
}

}  // namespace

std::vector<ThreadSample> ThreadSample::TakeAll() {
    std::vector<ThreadSample> samples;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::filesystem::path& dir = entry.path();
        const std::optional<std::string> strStat = ReadWhole(dir / "stat");
        const std::optional<std::string> strStatus = ReadWhole(dir / "status");
        const std::optional<std::string> strComm = ReadWhole(dir / "comm");
        const std::optional<std::string> strSchedstat = ReadWhole(dir / "schedstat");
        if (!strStat || !strStatus || !strComm || !strSchedstat || strStat->empty()) {
            continue;  // the thread ended meanwhile
        }
        ThreadSample sample;
        sample.nTid = static_cast<std::int32_t>(std::stol(dir.filename().string()));
        sample.strName = strComm->substr(0, strComm->find('\n'));
        sample.dCpuSeconds = CpuSecondsFromStat(*strStat);
        sample.dRunSeconds = RunSecondsFromSchedstat(*strSchedstat);
        sample.nVoluntary = StatusField(*strStatus, "voluntary_ctxt_switches");
        sample.nInvoluntary = StatusField(*strStatus, "nonvoluntary_ctxt_switches");
        samples.push_back(sample);
    }
    // A folder that cannot be opened gives an empty range, not an exception, so the loop is
    // skipped and the failure surfaces here.
    if (error) {
        throw std::runtime_error("/proc/self/task: " + error.message());
    }
    return samples;
}
