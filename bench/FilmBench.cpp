// What recording a film costs: the writer's time per picture as Video feeds it, what the front
// end's thread pays for a picture and for the second's sync now that the recording sink hands
// both to its own thread (against the sync it used to run itself), and an hour of film written
// at once and read back by ffprobe.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/AviWriter.h"
#include "capture/FrameStore.h"
#include "capture/RecordingSink.h"
#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> ReadJpeg(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + strPath);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double P99(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
}

// One film for all repetitions: each adds the next picture, about 20 a second (921,600 baud,
// 640x480), so each also writes the empty chunks of the ticks between.
class CFilmUnderTest {
public:
    CFilmUnderTest() : m_jpeg(ReadJpeg(MORAVIK_TEST_DATA "/plasma_640x480.jpg")) {
        if (const Outcome created =
                CreateRecordFile((m_dir.Path() / "bench.avi").string(), &m_pFile);
            !created) {
            throw std::runtime_error(created.strLine);
        }
        m_pWriter = std::make_unique<CAviWriter>(*m_pFile, CVideoRecorder::TICKS_PER_SECOND, 1);
        if (!m_pWriter->Begin(640, 480)) {
            throw std::runtime_error("the film could not be begun");
        }
    }
    void AddNext() {
        if (!m_pWriter->AddPicture(m_jpeg, m_pWriter->GetTicks() + 5)) {
            throw std::runtime_error("a picture could not be written");
        }
    }

private:
    CTempDir m_dir{"film_bench"};
    std::vector<std::uint8_t> m_jpeg;
    std::unique_ptr<IRecordFile> m_pFile;
    std::unique_ptr<CAviWriter> m_pWriter;
};

void BM_FilmPicture(benchmark::State& state) {
    static CFilmUnderTest film;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        film.AddNext();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_FilmPicture)
    ->Iterations(1)
    ->Repetitions(3000)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", P99)
    ->Unit(benchmark::kMicrosecond);

// Twenty pictures a second into a real film through the recording sink, as the drain hands
// them over, and the second's tick; film_thread_us: what the same picture and sync cost when
// run where they now run, the film's own thread (what the front end's thread paid before).
void BM_SinkTakeAndTick(benchmark::State& state) {
    const CTempDir dir("film_sink");
    const auto pJpeg = std::make_shared<const std::vector<std::uint8_t>>(
        ReadJpeg(MORAVIK_TEST_DATA "/plasma_640x480.jpg"));
    CVideoRecorder recorder(CreateRecordFile);
    recorder.SetFile(dir.Path() / "sink.avi");
    const CFrameStore store(dir.Path());
    std::vector<double> takes;
    std::vector<double> ticks;
    {
        CRecordingSink sink(recorder, ERecordScope::Every, store);
        if (const Outcome started = sink.StartRecording(); !started) {
            state.SkipWithError(started.strLine.c_str());
            return;
        }
        Clock::time_point arrival{};
        int nPicture = 0;
        for (auto _ : state) {
            CompletedPicture picture;
            picture.pBytes = pJpeg;
            picture.arrival = arrival += std::chrono::milliseconds(50);
            const Clock::time_point start = Clock::now();
            const SinkReply reply = sink.Take(picture);
            takes.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (!reply.outcome) {
                state.SkipWithError(reply.outcome.strLine.c_str());
                return;
            }
            if (++nPicture % 20 == 0) {
                const Clock::time_point tick = Clock::now();
                if (const Outcome ticked = sink.OnTick(); !ticked) {
                    state.SkipWithError(ticked.strLine.c_str());
                    return;
                }
                ticks.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - tick).count());
                sink.Settle();  // a second's work is done within the second
            }
            state.SetIterationTime(takes.back() / 1e6);
        }
        if (const Outcome stopped = sink.StopRecording(); !stopped) {
            state.SkipWithError(stopped.strLine.c_str());
            return;
        }
    }
    // The same work where it runs now: a second's pictures, then the sync.
    CVideoRecorder direct(CreateRecordFile);
    direct.SetFile(dir.Path() / "direct.avi");
    std::vector<double> syncs;
    if (direct.Start(dir.Path())) {
        Clock::time_point arrival{};
        for (int nSecond = 0; nSecond < 20; ++nSecond) {
            for (int i = 0; i < 20; ++i) {
                CVideoRecorder::Picture picture;
                picture.jpeg = *pJpeg;
                picture.arrival = arrival += std::chrono::milliseconds(50);
                static_cast<void>(direct.Add(picture));
            }
            const Clock::time_point start = Clock::now();
            static_cast<void>(direct.Sync());
            syncs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        static_cast<void>(direct.Stop(arrival));
    }
    state.counters["take_p99_us"] = P99(takes);
    state.counters["tick_p99_us"] = ticks.empty() ? 0 : P99(ticks);
    state.counters["sync_p99_us"] = syncs.empty() ? 0 : P99(syncs);
}
BENCHMARK(BM_SinkTakeAndTick)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// An hour of Video at 10 pictures a second (640x480, 1.9 GB, two OpenDML parts), with the
// camera's jitter and a link lost for 30 s, written as fast as the disk takes it; ffprobe's
// duration against the hour.
void BM_FilmHour(benchmark::State& state) {
    const std::vector<std::uint8_t> jpeg = ReadJpeg(MORAVIK_TEST_DATA "/plasma_640x480.jpg");
    for (auto _ : state) {
        const CTempDir dir("film_hour");
        CVideoRecorder recorder(CreateRecordFile);
        recorder.SetFile(dir.Path() / "hour.avi");
        if (const Outcome started = recorder.Start(dir.Path()); !started) {
            state.SkipWithError(started.strLine.c_str());
            return;
        }
        const Clock::time_point start{};
        const auto hour = std::chrono::hours(1);
        std::uint64_t nPictures = 0;
        for (auto at = std::chrono::milliseconds(0); at < hour;
             at += std::chrono::milliseconds(95 + (nPictures * 37) % 11)) {
            if (at > std::chrono::minutes(20) &&
                at < std::chrono::minutes(20) + std::chrono::seconds(30)) {
                continue;  // the link is lost
            }
            CVideoRecorder::Picture picture;
            picture.jpeg = jpeg;
            picture.arrival = start + at;
            if (const Outcome added = recorder.Add(picture); !added) {
                state.SkipWithError(added.strLine.c_str());
                return;
            }
            ++nPictures;
        }
        if (const Outcome stopped = recorder.Stop(start + hour); !stopped) {
            state.SkipWithError(stopped.strLine.c_str());
            return;
        }
        // Every packet is counted, so the whole index and both parts are read.
        const std::string strCommand =
            "ffprobe -v error -count_packets -select_streams v:0 -show_entries "
            "stream=nb_read_packets:format=duration -of default=nw=1:nk=1 '" +
            (dir.Path() / "hour.avi").string() + "'";
        std::FILE* pPipe = ::popen(strCommand.c_str(), "r");
        double dPackets = 0;
        double dProbed = 0;
        if (pPipe == nullptr || std::fscanf(pPipe, "%lf %lf", &dPackets, &dProbed) != 2) {
            throw std::runtime_error("ffprobe read no packets or no duration");
        }
        ::pclose(pPipe);
        state.counters["probed_pictures"] = dPackets;
        state.counters["pictures"] = static_cast<double>(nPictures);
        state.counters["film_GB"] =
            static_cast<double>(std::filesystem::file_size(dir.Path() / "hour.avi")) / 1e9;
        state.counters["probed_s"] = dProbed;
        state.counters["off_pct"] = (dProbed - 3600.0) / 3600.0 * 100.0;
    }
}
BENCHMARK(BM_FilmHour)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
