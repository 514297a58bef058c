// The receive path on a real pseudo-terminal: bytes written to the master, taken by CnComm's
// reader thread into its queue, posted, and drained by the capture controller into the
// assembler (which shows and saves every completed frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/ICaptureThread.h"
#include "capture/ICaptureView.h"
#include "capture/PreviewSink.h"
#include "serial/CnComm.h"
#include "serial/SerialPortList.h"
#include "support/TempDir.h"
#include "support/TestFrames.h"
#include "support/linux/DeviceRoot.h"
#include "support/linux/PtyLine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Stands in for the main window: a post wakes the bench thread, which plays the event loop; so
// does the drain timer, which no other work ever waits behind.
class CBenchWindow : public ICaptureThread, public ICaptureView {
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
    void PostPortOpened(std::int32_t /*nPort*/) override {}
    void SetProgressPos(std::int32_t /*nPos*/) override {}
    void StartTimer(ECaptureTimer timer, std::chrono::milliseconds /*delay*/) override {
        if (timer == ECaptureTimer::Drain) {
            m_bDrainDue = true;
            PostPortReceive(0);
        }
    }
    void StopTimer(ECaptureTimer /*timer*/) override {}
    Clock::time_point Now() override { return Clock::now(); }
    bool IsOtherWorkWaiting() override { return false; }
    // After TakePost: hands the controller what woke the thread.
    void Serve(CCaptureController& controller) {
        const Outcome served = std::exchange(m_bDrainDue, false)
                                   ? controller.OnTimer(ECaptureTimer::Drain)
                                   : controller.OnPortReceive();
        if (!served) {
            throw std::runtime_error(served.strLine);
        }
    }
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

    std::int64_t m_nShown = 0;  // window thread only

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bPosted = false;
    Clock::time_point m_firstPost;
    bool m_bDrainDue = false;  // window thread only
};

// A pty opened as the entry a list over a temporary root gives it, saving into a temporary
// folder, so the saved frames go away with it.
class CPtyPipeline {
public:
    CPtyPipeline() {
        m_root.Link(m_line.SlavePath());
        m_pList = std::make_unique<CSerialPortList>(m_root.Path());
        if (!m_pList->Scan() || m_pList->GetPresent().empty()) {
            throw std::runtime_error("scan failed");
        }
        m_pController = std::make_unique<CCaptureController>(std::make_unique<CnComm>());
        m_pController->SetFrontEnd(&m_window, &m_window);
        m_pController->AddSink(m_preview);
        m_pController->AddSink(m_store);
        if (!m_pController->Open(m_pList->GetPresent().front())) {
            throw std::runtime_error("open failed");
        }
    }

    ~CPtyPipeline() { m_pController.reset(); }

    void RemoveSavedFrames() {
        for (const fs::directory_entry& entry : fs::directory_iterator(m_work.Path())) {
            fs::remove(entry.path());
        }
    }

    CPtyLine& Line() { return m_line; }
    CBenchWindow& Window() { return m_window; }
    CCaptureController& Controller() { return *m_pController; }

private:
    CDeviceRoot m_root;
    CTempDir m_work{"bench"};
    CFrameStore m_store{m_work.Path()};
    // The slave stays open, so the master sees no hang-up while the port is closed.
    CPtyLine m_line{ESlave::Kept};
    std::unique_ptr<CSerialPortList> m_pList;
    CBenchWindow m_window;
    CPreviewSink m_preview{m_window};
    std::unique_ptr<CCaptureController> m_pController;
};

// nFrames JPEG-like frames one after the other, each without a marker inside.
Bytes MakeFrames(int nFrames, std::size_t nFrameSize) {
    Bytes stream;
    for (int i = 0; i < nFrames; ++i) {
        Append(stream, MakeFrame(nFrameSize, static_cast<std::uint64_t>(i)));
    }
    return stream;
}

// One iteration: 32 frames of 32 KiB (1 MiB) from the master to shown and saved frames.
void BM_ReceiveThroughput(benchmark::State& state) {
    constexpr int FRAMES = 32;
    const Bytes stream = MakeFrames(FRAMES, 32 * 1024);
    CPtyPipeline pipeline;
    CBenchWindow& window = pipeline.Window();
    std::int64_t nExpected = 0;
    for (auto _ : state) {
        nExpected += FRAMES;
        std::atomic<bool> bWritten{false};
        std::thread writer([&] { bWritten = pipeline.Line().Write(stream); });
        while (window.m_nShown < nExpected) {
            if (!window.TakePost(std::chrono::seconds(5))) {
                break;
            }
            window.Serve(pipeline.Controller());
        }
        writer.join();
        if (!bWritten) {
            state.SkipWithError("write to the terminal failed");
            break;
        }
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

// An image's end marker written to the master until its notification is posted, per iteration.
// Other bytes are announced at most once per tick on purpose; the end is announced at once.
void BM_NotifyLatency(benchmark::State& state) {
    CPtyPipeline pipeline;
    CBenchWindow& window = pipeline.Window();
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    const Bytes endMarker = {0xFF, 0xD9};  // outside a frame: the assembler passes it over
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!pipeline.Line().Write(endMarker)) {
            state.SkipWithError("write to the terminal failed");
            break;
        }
        Clock::time_point posted;
        if (!window.TakePost(std::chrono::seconds(5), &posted)) {
            state.SkipWithError("no notification");
            break;
        }
        const double dSeconds = std::chrono::duration<double>(posted - start).count();
        state.SetIterationTime(dSeconds);
        samples.push_back(dSeconds * 1e6);
        window.Serve(pipeline.Controller());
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
