// The receive path on a real pseudo-terminal: bytes written to the master, taken by CnComm's
// reader thread into its queue, posted, and drained by the capture controller into the
// assembler (which shows and saves every completed frame).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureController.h"
#include "platform/CnComm.h"
#include "platform/ICaptureWindow.h"
#include "platform/SerialPortList.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Stands in for the main window: a post wakes the bench thread, which plays the event loop.
class CBenchWindow : public ICaptureWindow {
public:
    void PostPortReceive(std::int32_t /*nPort*/) override {
        const Clock::time_point now = Clock::now();
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bPosted) {
            m_firstPost = now;
        }
        m_bPosted = true;
        m_cv.notify_one();
    }
    void SetProgressPos(std::int32_t /*nPos*/) override { ++m_nProgress; }
    bool ShowJpeg(const std::uint8_t* /*pData*/, std::int32_t /*nLength*/) override {
        ++m_nShown;
        return true;
    }

    // Waits for a post and takes it; gives the time of the first post since the last take.
    bool TakePost(std::chrono::milliseconds limit, Clock::time_point* pWhen = nullptr) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, limit, [&] { return m_bPosted; })) {
            return false;
        }
        m_bPosted = false;
        if (pWhen != nullptr) {
            *pWhen = m_firstPost;
        }
        return true;
    }

    std::int64_t m_nShown = 0;     // window thread only
    std::int64_t m_nProgress = 0;  // window thread only

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bPosted = false;
    Clock::time_point m_firstPost;
};

void WriteAll(int nFd, const std::uint8_t* pData, std::size_t nCount) {
    while (nCount > 0) {
        const ssize_t n = ::write(nFd, pData, nCount);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("write to pty master failed");
        }
        pData += n;
        nCount -= static_cast<std::size_t>(n);
    }
}

// A pty opened as port 1 through a list over a temporary root, with the working directory
// moved into that root so the saved frames land there and go away with it.
class CPtyPipeline {
public:
    CPtyPipeline() {
        std::string strTemplate = (fs::temp_directory_path() / "moravik_bench_XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_root = strTemplate;
        m_oldCwd = fs::current_path();
        fs::create_directory(m_root / "dev");
        fs::create_directory(m_root / "out");
        fs::current_path(m_root / "out");

        char szName[256] = {};
        if (::openpty(&m_nMaster, &m_nSlave, szName, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        fs::create_symlink(szName, m_root / "dev" / "ttyUSB0");
        m_pList = std::make_unique<CSerialPortList>(m_root.string());
        if (!m_pList->Scan()) {
            throw std::runtime_error("scan failed");
        }
        m_pController = std::make_unique<CCaptureController>(std::make_unique<CnComm>(*m_pList));
        m_pController->SetNotifyWindow(&m_window);
        if (!m_pController->Open(1)) {
            throw std::runtime_error("open failed");
        }
    }

    ~CPtyPipeline() {
        m_pController.reset();
        ::close(m_nMaster);
        ::close(m_nSlave);
        std::error_code ec;
        fs::current_path(m_oldCwd, ec);
        fs::remove_all(m_root, ec);
    }

    void RemoveSavedFrames() {
        for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "out")) {
            fs::remove(entry.path());
        }
    }

    int Master() const { return m_nMaster; }
    CBenchWindow& Window() { return m_window; }
    CCaptureController& Controller() { return *m_pController; }

private:
    fs::path m_root;
    fs::path m_oldCwd;
    int m_nMaster = -1;
    int m_nSlave = -1;
    std::unique_ptr<CSerialPortList> m_pList;
    CBenchWindow m_window;
    std::unique_ptr<CCaptureController> m_pController;
};

// nFrames JPEG-like frames: FF D8, a body without FF (so without FF D9), FF D9.
std::vector<std::uint8_t> MakeFrames(int nFrames, std::size_t nFrameSize) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> body(0, 0xFE);
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < nFrames; ++i) {
        stream.insert(stream.end(), {0xFF, 0xD8});
        for (std::size_t j = 0; j < nFrameSize - 4; ++j) {
            stream.push_back(static_cast<std::uint8_t>(body(random)));
        }
        stream.insert(stream.end(), {0xFF, 0xD9});
    }
    return stream;
}

// One iteration: 32 frames of 32 KiB (1 MiB) from the master to shown and saved frames.
void BM_ReceiveThroughput(benchmark::State& state) {
    constexpr int FRAMES = 32;
    const std::vector<std::uint8_t> stream = MakeFrames(FRAMES, 32 * 1024);
    CPtyPipeline pipeline;
    CBenchWindow& window = pipeline.Window();
    std::int64_t nExpected = 0;
    for (auto _ : state) {
        nExpected += FRAMES;
        std::thread writer([&] { WriteAll(pipeline.Master(), stream.data(), stream.size()); });
        while (window.m_nShown < nExpected) {
            if (!window.TakePost(std::chrono::seconds(5))) {
                break;
            }
            pipeline.Controller().OnPortReceive();
        }
        writer.join();
        if (window.m_nShown < nExpected) {
            state.SkipWithError("frames did not arrive");
            break;
        }
        state.PauseTiming();
        pipeline.RemoveSavedFrames();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["frames"] = static_cast<double>(window.m_nShown);
}
BENCHMARK(BM_ReceiveThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// One byte written to the master until its notification is posted, per iteration.
void BM_NotifyLatency(benchmark::State& state) {
    CPtyPipeline pipeline;
    CBenchWindow& window = pipeline.Window();
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    const std::uint8_t byte = 0x00;  // outside a frame: the assembler passes it over
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        WriteAll(pipeline.Master(), &byte, 1);
        Clock::time_point posted;
        if (!window.TakePost(std::chrono::seconds(5), &posted)) {
            state.SkipWithError("no notification");
            break;
        }
        const double dSeconds = std::chrono::duration<double>(posted - start).count();
        state.SetIterationTime(dSeconds);
        samples.push_back(dSeconds * 1e6);
        pipeline.Controller().OnPortReceive();
    }
    if (samples.empty()) {
        return;
    }
    std::sort(samples.begin(), samples.end());
    const auto At = [&](double dFraction) {
        return samples[static_cast<std::size_t>(dFraction *
                                                static_cast<double>(samples.size() - 1))];
    };
    state.counters["median_us"] = At(0.5);
    state.counters["p99_us"] = At(0.99);
    state.counters["max_us"] = samples.back();
}
BENCHMARK(BM_NotifyLatency)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
