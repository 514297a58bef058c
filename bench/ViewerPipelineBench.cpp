// The real viewer minus main(): its window host (drawing offscreen), window behaviour, CnComm
// on a pseudo-terminal and frame store, fed by camsim or by a camera played here. One figure
// per invocation, printed as "key value" lines for bench/run.
//
//   ViewerPipelineBench video --rate BAUD --size WxH --seconds S [--faults "CAMSIM FAULTS"]
//   ViewerPipelineBench cpu --rate BAUD --chunk N --seconds S [--size WxH]
//   ViewerPipelineBench latency --rate BAUD --jpeg FILE --images N
//   ViewerPipelineBench resources --size WxH --warmup N --images N
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CamsimProcess.h"
#include "bench/PacedPtyCamera.h"
#include "bench/ProcessSample.h"
#include "bench/ThreadSample.h"
#include "bench/ThreadUsage.h"
#include "bench/ViewerRun.h"
#include "support/linux/SlowFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using Options = std::map<std::string, std::string>;

Options ParseOptions(int argc, char* argv[]) {
    Options options;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string strKey = argv[i];
        if (strKey.rfind("--", 0) != 0) {
            throw std::invalid_argument("expected an option, got " + strKey);
        }
        options[strKey.substr(2)] = argv[i + 1];
    }
    return options;
}

const std::string& Need(const Options& options, const std::string& strKey) {
    const auto it = options.find(strKey);
    if (it == options.end()) {
        throw std::invalid_argument("missing --" + strKey);
    }
    return it->second;
}

std::int64_t NeedNumber(const Options& options, const std::string& strKey) {
    return std::stoll(Need(options, strKey));
}

void Print(const std::string& strKey, double dValue) {
    std::printf("%s %.6g\n", strKey.c_str(), dValue);
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double Percentile(std::vector<double> values, double dFraction) {
    if (values.empty()) {
        throw std::runtime_error("no samples");
    }
    std::sort(values.begin(), values.end());
    const auto nIndex =
        static_cast<std::size_t>(dFraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[nIndex];
}

// camsim linked at the run's port, up and serving before the window opens.
class CLinkedCamsim {
public:
    CLinkedCamsim(const CViewerRun& run, const std::string& strSize, const std::string& strRate,
                  const std::vector<std::string>& extra = {})
        : m_process(Arguments(run, strSize, strRate, extra)) {
        for (;;) {
            const std::optional<std::string> strLine = m_process.ReadLine(5s);
            if (!strLine) {
                throw std::runtime_error("camsim did not start");
            }
            if (strLine->rfind("link:", 0) == 0) {
                return;
            }
        }
    }
    ~CLinkedCamsim() {
        m_process.Signal(SIGTERM);
        m_process.WaitForExit(2s);
    }
    CLinkedCamsim(const CLinkedCamsim&) = delete;
    CLinkedCamsim& operator=(const CLinkedCamsim&) = delete;

    // What camsim says after its start: its drops and returns.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
        return m_process.ReadLine(timeout);
    }

private:
    static std::vector<std::string> Arguments(const CViewerRun& run, const std::string& strSize,
                                              const std::string& strRate,
                                              const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--size", strSize,        "--rate", strRate,
                                         "--link", run.PortLink(), "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    CCamsimProcess m_process;
};

// camsim's fault options, given as one argument ("--lose-eoi 10 --lose-request 10").
std::vector<std::string> FaultArguments(const Options& options) {
    std::vector<std::string> args;
    const auto it = options.find("faults");
    if (it != options.end()) {
        std::istringstream words(it->second);
        for (std::string strWord; words >> strWord;) {
            args.push_back(strWord);
        }
    }
    return args;
}

// Video mode for a while. Between the first image drawn and the last, every byte of the
// later images crossed the line, so their bytes over that time are the delivered rate. On a
// lossy line (--faults) the images that were lost count for nothing.
int RunVideo(const Options& options) {
    const std::int64_t nBaud = NeedNumber(options, "rate");
    const auto limit = std::chrono::seconds(NeedNumber(options, "seconds"));
    CViewerRun run;
    if (options.count("fixed-stall") > 0) {
        run.SetFixedStall(static_cast<std::int32_t>(NeedNumber(options, "fixed-stall")));
    }
    // The line runs at camsim's pace, picked in the window as the camera's user would.
    run.SetLineRate(static_cast<std::uint32_t>(nBaud));
    CLinkedCamsim camsim(run, Need(options, "size"), Need(options, "rate"),
                         FaultArguments(options));
    std::vector<double> cpu;
    cpu.reserve(20000);
    const std::vector<ShownImage> shown = run.Run(
        [&](const ShownImage&, std::size_t) {
            cpu.push_back(ProcessSample::Take().dCpuSeconds);
            return false;
        },
        limit);
    const Clock::time_point tEnd = Clock::now();
    if (shown.size() < 3) {
        throw std::runtime_error("fewer than three images arrived");
    }
    std::int64_t nBytes = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        nBytes += shown[i].nLength;
    }
    // On a lossy line a video that stops early must show in the figure: the time runs on to the
    // end of the run.
    const bool bLossy = options.count("faults") > 0;
    const double dElapsed = Seconds((bLossy ? tEnd : shown.back().tDrawn) - shown.front().tDrawn);
    const double dImages = static_cast<double>(shown.size() - 1);
    Print("images", dImages);
    Print("image_bytes", static_cast<double>(nBytes) / dImages);
    Print("seconds", dElapsed);
    Print("bytes_per_second", static_cast<double>(nBytes) / dElapsed);
    Print("images_per_second", dImages / dElapsed);
    Print("cpu_fraction", (cpu.back() - cpu.front()) / dElapsed);
    if (nBaud > 0) {
        Print("efficiency",
              static_cast<double>(nBytes) / (static_cast<double>(nBaud) / 10.0) / dElapsed);
    }
    if (bLossy) {
        // A loss shows as a longer wait between two images drawn: the silence before video
        // asked again, on top of one image's time. Waits over 1.5 times the usual one count.
        std::vector<double> waits;
        for (std::size_t i = 1; i < shown.size(); ++i) {
            waits.push_back(Seconds(shown[i].tDrawn - shown[i - 1].tDrawn) * 1e3);
        }
        const double dUsual = Percentile(waits, 0.5);
        std::vector<double> longWaits;
        std::copy_if(waits.begin(), waits.end(), std::back_inserter(longWaits),
                     [&](double dWait) { return dWait > 1.5 * dUsual; });
        Print("usual_wait_ms", dUsual);
        Print("losses", static_cast<double>(longWaits.size()));
        if (!longWaits.empty()) {
            Print("loss_wait_median_ms", Percentile(longWaits, 0.5));
            Print("loss_wait_max_ms", Percentile(longWaits, 1.0));
        }
    }
    return 0;
}

std::set<std::int32_t> Tids(const std::vector<ThreadSample>& samples) {
    std::set<std::int32_t> tids;
    for (const ThreadSample& sample : samples) {
        tids.insert(sample.nTid);
    }
    return tids;
}

// The viewer's CPU while camsim writes the line in pieces of --chunk bytes: per thread and in
// all, from the first image drawn to the first image drawn after --seconds, so that the window
// holds whole request cycles. The reader is the thread that appears when Open is clicked.
int RunCpu(const Options& options) {
    const auto window = std::chrono::seconds(NeedNumber(options, "seconds"));
    const auto itSize = options.find("size");
    const std::string strSize = itSize == options.end() ? "320x240" : itSize->second;
    CViewerRun run;
    // --record on: "Record video" is ticked, so Video records a film as well.
    const auto itRecord = options.find("record");
    const bool bRecord = itRecord != options.end() && itRecord->second == "on";
    run.SetRecording(bRecord);
    CLinkedCamsim camsim(run, strSize, Need(options, "rate"), {"--chunk", Need(options, "chunk")});
    std::set<std::int32_t> beforeOpen;
    std::set<std::int32_t> readers;
    run.WatchOpen([&] { beforeOpen = Tids(ThreadSample::TakeAll()); },
                  [&] {
                      for (const std::int32_t nTid : Tids(ThreadSample::TakeAll())) {
                          if (!beforeOpen.count(nTid)) {
                              readers.insert(nTid);
                          }
                      }
                  });
    std::vector<ThreadSample> start;
    std::vector<ThreadSample> end;
    ProcessSample processStart;
    ProcessSample processEnd;
    Clock::time_point tStart;
    Clock::time_point tEnd;
    std::size_t nLast = 0;
    const std::vector<ShownImage> shown = run.Run(
        [&](const ShownImage&, std::size_t nIndex) {
            const Clock::time_point tNow = Clock::now();
            if (nIndex > 0 && tNow - tStart < window) {
                return false;
            }
            std::vector<ThreadSample>& threads = nIndex == 0 ? start : end;
            threads = ThreadSample::TakeAll();
            (nIndex == 0 ? processStart : processEnd) = ProcessSample::Take();
            (nIndex == 0 ? tStart : tEnd) = tNow;
            nLast = nIndex;
            return nIndex > 0;
        },
        window + 60s);
    if (end.empty()) {
        throw std::runtime_error("the images stopped before the measured window was over");
    }
    if (readers.empty()) {
        throw std::runtime_error("no thread appeared when the port opened");
    }
    const double dElapsed = Seconds(tEnd - tStart);
    std::int64_t nBytes = 0;
    for (std::size_t i = 1; i <= nLast; ++i) {
        nBytes += shown[i].nLength;
    }
    Print("images", static_cast<double>(nLast));
    Print("image_bytes", static_cast<double>(nBytes) / static_cast<double>(nLast));
    Print("seconds", dElapsed);
    Print("cpu_fraction", (processEnd.dCpuSeconds - processStart.dCpuSeconds) / dElapsed);
    CThreadUsage(start, end, static_cast<std::int32_t>(::getpid()), readers).Print(dElapsed);
    if (bRecord) {
        // The film's table has a line per picture after its header: the film was made.
        std::ifstream table(std::filesystem::path(run.WorkFolder()) / "Moravik_0.csv");
        const auto nLines = std::count(std::istreambuf_iterator<char>(table),
                                       std::istreambuf_iterator<char>(), '\n');
        if (nLines < 2) {
            throw std::runtime_error("Video recorded no film");
        }
        Print("film_pictures", static_cast<double>(nLines - 1));
    }
    return 0;
}

std::vector<std::uint8_t> ReadFile(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + strPath);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The camera is played here, so the last byte's write and the next request share one clock.
int RunLatency(const Options& options) {
    const auto nImages = static_cast<std::size_t>(NeedNumber(options, "images"));
    CViewerRun run;
    CPacedPtyCamera camera(ReadFile(Need(options, "jpeg")), NeedNumber(options, "rate"));
    std::filesystem::create_symlink(camera.SlavePath(), run.PortLink());
    camera.Start();
    // Two images more than needed: the request after image n+1 closes the n-th interval.
    const std::vector<ShownImage> shown = run.Run(
        [&](const ShownImage&, std::size_t nIndex) { return nIndex + 1 >= nImages + 2; }, 600s);
    camera.Stop();
    std::vector<std::chrono::nanoseconds> intervals = camera.Intervals();
    const std::vector<Clock::time_point> lastBytes = camera.LastBytes();
    if (intervals.size() < nImages || shown.size() < nImages) {
        throw std::runtime_error("fewer images than asked for");
    }
    std::vector<double> toRequest;
    std::vector<double> toDrawn;
    for (std::size_t i = 0; i < nImages; ++i) {
        toRequest.push_back(Seconds(intervals[i]) * 1e3);
        toDrawn.push_back(Seconds(shown[i].tDrawn - lastBytes[i]) * 1e3);
    }
    Print("images", static_cast<double>(nImages));
    Print("image_bytes", shown.front().nLength);
    Print("request_median_ms", Percentile(toRequest, 0.5));
    Print("request_p99_ms", Percentile(toRequest, 0.99));
    Print("request_max_ms", Percentile(toRequest, 1.0));
    Print("drawn_median_ms", Percentile(toDrawn, 0.5));
    Print("drawn_p99_ms", Percentile(toDrawn, 0.99));
    return 0;
}

// camsim drops the link 2 s into each terminal's video and comes back after each of the pauses
// given, one drop each ("1 3 5 1"): from its return to the first image drawn after it.
int RunReconnect(const Options& options) {
    std::vector<std::string> extra;
    std::vector<std::string> aways;
    std::istringstream words(Need(options, "away"));
    for (std::string strAway; words >> strAway;) {
        extra.insert(extra.end(), {"--hang-up-after", "2", "--return-after", strAway});
        aways.push_back(strAway);
    }
    CViewerRun run;
    CLinkedCamsim camsim(run, Need(options, "size"), Need(options, "rate"), extra);
    // camsim's lines, timed as they come, while the window runs on this thread.
    std::vector<Clock::time_point> returns;
    std::mutex mutex;
    std::atomic<bool> bDone{false};
    std::thread reader([&] {
        while (!bDone.load()) {
            const std::optional<std::string> strLine = camsim.ReadLine(100ms);
            if (strLine && strLine->rfind("returned on", 0) == 0) {
                const std::lock_guard<std::mutex> lock(mutex);
                returns.push_back(Clock::now());
            }
        }
    });
    const auto Returned = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return returns.size();
    };
    // Three images after the last return.
    std::size_t nAfterLast = 0;
    const std::vector<ShownImage> shown = run.Run(
        [&](const ShownImage&, std::size_t) {
            nAfterLast = Returned() == aways.size() ? nAfterLast + 1 : 0;
            return nAfterLast >= 3;
        },
        std::chrono::seconds(60 + 40 * static_cast<int>(aways.size())));
    bDone.store(true);
    reader.join();
    if (returns.size() != aways.size()) {
        throw std::runtime_error("camsim came back " + std::to_string(returns.size()) + " of " +
                                 std::to_string(aways.size()) + " times");
    }
    std::vector<double> toImage;
    for (std::size_t i = 0; i < returns.size(); ++i) {
        const auto it = std::find_if(shown.begin(), shown.end(), [&](const ShownImage& image) {
            return image.tDrawn > returns[i];
        });
        if (it == shown.end()) {
            throw std::runtime_error("no image after return " + std::to_string(i + 1));
        }
        toImage.push_back(Seconds(it->tDrawn - returns[i]) * 1e3);
        std::cerr << "   away " << aways[i] << " s: first image " << toImage.back()
                  << " ms after the return\n";
    }
    Print("drops", static_cast<double>(returns.size()));
    Print("return_to_image_median_ms", Percentile(toImage, 0.5));
    Print("return_to_image_max_ms", Percentile(toImage, 1.0));
    return 0;
}

// The port's lock folder answers each lookup after --lookup seconds (a FUSE file system), so
// opening takes seconds as a Bluetooth port's does: how long the window thread went without
// serving its events meanwhile, by a 5 ms timer's longest gap.
int RunSlowOpen(const Options& options) {
    const double dLookup = std::stod(Need(options, "lookup"));
    CViewerRun run;
    CPacedPtyCamera camera(ReadFile(Need(options, "jpeg")), 921600);
    std::filesystem::create_symlink(camera.SlavePath(), run.PortLink());
    std::filesystem::create_directories(run.LockFolder());
    const CSlowFolder slow(run.LockFolder(), dLookup);
    if (!slow.Mounted()) {
        throw std::runtime_error("no slow lock folder: " + slow.Why());
    }
    camera.Start();
    QTimer ticks;
    Clock::time_point last;
    Clock::time_point clicked;
    Clock::time_point opened;
    Clock::duration longest{};
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    // From just before Open is clicked until the window has the open port.
    run.WatchOpen(
        [&] {
            clicked = last = Clock::now();
            ticks.start(5);
        },
        [&] {
            ticks.stop();
            opened = Clock::now();
            longest = std::max(longest, opened - last);
        });
    const std::vector<ShownImage> shown =
        run.Run([&](const ShownImage&, std::size_t) { return true; }, 120s);
    camera.Stop();
    if (shown.empty()) {
        throw std::runtime_error("no image after the slow opening");
    }
    Print("open_ms", Seconds(opened - clicked) * 1e3);
    Print("longest_unserved_ms", Seconds(longest) * 1e3);
    return 0;
}

// Resources after a warm-up and again after many more images, unpaced.
int RunResources(const Options& options) {
    const auto nWarmup = static_cast<std::size_t>(NeedNumber(options, "warmup"));
    const auto nImages = static_cast<std::size_t>(NeedNumber(options, "images"));
    CViewerRun run;
    CLinkedCamsim camsim(run, Need(options, "size"), "0");
    ProcessSample before;
    ProcessSample after;
    const std::vector<ShownImage> shown = run.Run(
        [&](const ShownImage&, std::size_t nIndex) {
            if (nIndex + 1 == nWarmup) {
                before = ProcessSample::Take();
            }
            if (nIndex + 1 == nWarmup + nImages) {
                after = ProcessSample::Take();
                return true;
            }
            return false;
        },
        600s);
    if (shown.size() < nWarmup + nImages) {
        throw std::runtime_error("fewer images than asked for");
    }
    Print("images", static_cast<double>(nImages));
    Print("seconds", Seconds(shown.back().tDrawn - shown[nWarmup - 1].tDrawn));
    Print("rss_before_kb", static_cast<double>(before.nRssKb));
    Print("rss_after_kb", static_cast<double>(after.nRssKb));
    Print("fds_before", before.nFds);
    Print("fds_after", after.nFds);
    Print("threads_before", before.nThreads);
    Print("threads_after", after.nThreads);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Drawing still happens, into the offscreen platform's backing store.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (argc < 2) {
        std::cerr << "usage: ViewerPipelineBench video|cpu|latency|resources|reconnect|slowopen "
                     "--option value ...\n";
        return 2;
    }
    QApplication application(argc, argv);
    const std::string strFigure = argv[1];
    try {
        const Options options = ParseOptions(argc, argv);
        if (strFigure == "video") {
            return RunVideo(options);
        }
        if (strFigure == "cpu") {
            return RunCpu(options);
        }
        if (strFigure == "latency") {
            return RunLatency(options);
        }
        if (strFigure == "resources") {
            return RunResources(options);
        }
        if (strFigure == "reconnect") {
            return RunReconnect(options);
        }
        if (strFigure == "slowopen") {
            return RunSlowOpen(options);
        }
        std::cerr << "unknown figure " << strFigure << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "ViewerPipelineBench " << strFigure << ": " << e.what() << '\n';
        return 1;
    }
}
