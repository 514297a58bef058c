// How fast the assembler takes a realistic stream: real JPEG images with idle gaps between them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/FrameAssembler.h"

namespace {

std::vector<std::uint8_t> ReadJpeg(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + strPath);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Eight images, each after a gap of line noise that holds no marker.
std::vector<std::uint8_t> MakeStream() {
    const std::vector<std::uint8_t> jpeg = ReadJpeg(MORAVIK_TEST_DATA "/plasma_640x480.jpg");
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(0, 0xFE);
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 8; ++i) {
        for (int n = 0; n < 512; ++n) {
            stream.push_back(static_cast<std::uint8_t>(noise(random)));
        }
        stream.insert(stream.end(), jpeg.begin(), jpeg.end());
    }
    return stream;
}

void BM_PushByte(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = MakeStream();
    CFrameAssembler assembler;
    std::int64_t nFrames = 0;
    for (auto _ : state) {
        for (std::uint8_t b : stream) {
            const PushResult r = assembler.PushByte(b);
            nFrames += r.bFrameComplete ? 1 : 0;
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(nFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PushByte);

// The same stream in the pieces a drain hands over: the reader's reads at 921,600 baud are a
// few hundred bytes, and a run ends early at each completed frame.
void BM_PushBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = MakeStream();
    const std::size_t nPiece = static_cast<std::size_t>(state.range(0));
    CFrameAssembler assembler;
    std::int64_t nFrames = 0;
    for (auto _ : state) {
        for (std::size_t nPos = 0; nPos < stream.size();) {
            const std::size_t nEnd = std::min(stream.size(), nPos + nPiece);
            while (nPos < nEnd) {
                const PushRunResult r = assembler.PushBytes(&stream[nPos], nEnd - nPos);
                nFrames += r.bFrameComplete ? 1 : 0;
                nPos += r.nTaken;
                benchmark::DoNotOptimize(r);
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(nFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PushBytes)->Arg(64)->Arg(512)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
