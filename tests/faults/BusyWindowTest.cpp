// No byte is lost while the window thread is busy: the reader keeps queueing what the camera
// sends, unpaced, while the window sleeps in the preview, and every image comes out whole and
// in order.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "FaultFixture.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"

namespace {

using namespace std::chrono_literals;

// The sanitizer build is unoptimised and checks every access, which makes the window thread's
// drain several times slower; a quarter of the volume keeps its run well under half a minute.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t TOTAL_BYTES = 25u << 20;
#else
constexpr std::size_t TOTAL_BYTES = 100u << 20;
#endif
constexpr std::size_t MIN_FRAME = 20000;
// The window blocks BLOCKS times, from the first image on, BLOCK_TIME each.
constexpr std::int32_t BLOCKS = 4;
constexpr auto BLOCK_TIME = 2s;
constexpr std::size_t MIN_SENT_DURING_BLOCK = 2u << 20;

// Frames of every size from MIN_FRAME up to a full buffer, the full buffer itself included.
std::vector<Bytes> MakeFrames() {
    std::vector<Bytes> frames;
    std::size_t nTotal = 0;
    for (std::uint64_t n = 0; nTotal < TOTAL_BYTES; ++n) {
        const std::size_t nSpan = FRAME_BUFFER_SIZE - MIN_FRAME;
        const std::size_t nLength =
            n == 1 ? FRAME_BUFFER_SIZE : MIN_FRAME + (n * 7919 * 41) % nSpan;
        frames.push_back(MakeFrame(nLength, n));
        nTotal += nLength;
    }
    return frames;
}

}  // namespace

TEST_F(FaultTest, NoByteIsLostWhileTheWindowThreadIsBlocked) {
    const std::vector<Bytes> frames = MakeFrames();
    const auto nFrames = static_cast<std::int32_t>(frames.size());
    const std::int32_t nBlockEvery = nFrames / BLOCKS;
    std::atomic<std::size_t> nSent{0};
    std::size_t nSentDuringFirstBlock = 0;
    m_host.SetShowHook([&](std::int32_t nShown) {
        if (nShown % nBlockEvery == 1) {
            const std::size_t nBefore = nSent.load();
            std::this_thread::sleep_for(BLOCK_TIME);
            if (nShown == 1) {
                nSentDuringFirstBlock = nSent.load() - nBefore;
            }
        }
    });

    bool bSent = false;
    std::thread camera([&] {
        for (const Bytes& frame : frames) {
            if (!m_pLine->Write(frame)) {
                return;
            }
            nSent += frame.size();
        }
        bSent = true;
    });
    const bool bAll = PumpUntil([&] { return m_host.GetShownCount() == nFrames; }, 180s);
    camera.join();

    ASSERT_TRUE(bSent);
    ASSERT_TRUE(bAll) << m_host.GetShownCount() << " of " << nFrames << " images came";
    // The terminal holds a few kilobytes; megabytes got through only because the reader went
    // on queueing while the window thread slept.
    EXPECT_GT(nSentDuringFirstBlock, MIN_SENT_DURING_BLOCK);
    EXPECT_TRUE(m_host.GetBoxes().empty());
    std::vector<std::string> expectedNames;
    for (std::int32_t n = 0; n < nFrames; ++n) {
        expectedNames.push_back(CFrameStore::FileName(n));
    }
    ASSERT_EQ(SavedNames(), expectedNames);
    for (std::int32_t n = 0; n < nFrames; ++n) {
        EXPECT_TRUE(FileHolds(expectedNames[n], frames[n]));
    }
}
