// Garbage on the line: noise between images, stray end markers, images too long for the frame
// buffer. The images around them are saved whole, and the garbage makes no file of its own.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "FaultFixture.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"

namespace {

using namespace std::chrono_literals;

const Bytes END_MARKER = {0xFF, 0xD9};

}  // namespace

TEST_F(FaultTest, GarbageOnTheLineMakesNoFileAndSparesTheImagesAround) {
    const std::vector<Bytes> images = {
        MakeFrame(4000, 1),
        MakeFrame(6000, 2),
        MakeFrame(FRAME_BUFFER_SIZE, 3),  // the largest image that fits
        MakeFrame(3000, 4),
        MakeFrame(5000, 5),
    };
    Bytes stream = MakeNoise(3000, 10);
    Append(stream, END_MARKER);
    Append(stream, images[0]);
    Append(stream, END_MARKER);
    Append(stream, END_MARKER);
    Append(stream, MakeNoise(5000, 11));
    Append(stream, images[1]);
    Append(stream, MakeFrame(FRAME_BUFFER_SIZE + 1, 12));  // one byte too long
    Append(stream, images[2]);
    Append(stream, MakeNoise(2000, 13));
    Append(stream, MakeFrame(3 * FRAME_BUFFER_SIZE, 14));  // far too long
    Append(stream, END_MARKER);
    Append(stream, images[3]);
    Append(stream, MakeNoise(20000, 15));
    Append(stream, images[4]);
    Append(stream, MakeNoise(100, 16));

    ASSERT_TRUE(m_pLine->Write(stream));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == 5; }));
    PumpFor(300ms);  // whatever is still queued gets its chance to make a file

    EXPECT_EQ(m_host.GetShownCount(), 5);
    EXPECT_TRUE(m_host.GetBoxes().empty());
    std::vector<std::string> expectedNames;
    for (std::size_t n = 0; n < images.size(); ++n) {
        expectedNames.push_back(CFrameStore::FileName(static_cast<std::int32_t>(n)));
    }
    ASSERT_EQ(SavedNames(), expectedNames);
    for (std::size_t n = 0; n < images.size(); ++n) {
        EXPECT_TRUE(FileHolds(expectedNames[n], images[n]));
    }
}
