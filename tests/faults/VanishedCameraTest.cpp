// The camera goes away in the middle of an image: the viewer idles, stays usable and closes
// promptly, and once a camera is back behind the same port the half image goes on.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "FaultFixture.h"
#include "capture/CaptureController.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"
#include "res/Strings.h"
#include "support/ProcessCpuTime.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

}  // namespace

TEST_F(FaultTest, CameraGoneMidImageLeavesTheViewerIdleUsableAndResumable) {
    const Bytes frame = MakeFrame(30000, 1);
    const Bytes firstHalf(frame.begin(), frame.begin() + 15000);
    const Bytes secondHalf(frame.begin() + 15000, frame.end());
    const Bytes nextFrame = MakeFrame(5000, 2);

    // Each byte copied after the opening FF D8 moves the progress bar once, so the count tells
    // when the whole half is in.
    ASSERT_TRUE(m_pLine->Write(firstHalf));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetProgressCount() == 15000 - 2; }));
    m_pLine->CloseMaster();

    // A reader that went on polling the hung-up terminal would burn a whole core here.
    const double dCpuBefore = ProcessCpuSeconds();
    PumpFor(1s);
    const double dCpuUsed = ProcessCpuSeconds() - dCpuBefore;
    EXPECT_LT(dCpuUsed, 0.3) << "CPU seconds over one idle second: " << dCpuUsed;
    EXPECT_TRUE(m_pDlg->GetController().IsOpen());

    // Usable: a snapshot request to the dead line is dropped quietly, Close is prompt.
    auto start = Clock::now();
    Click(EDialogMessage::ClickedSnapshot);
    EXPECT_LT(Clock::now() - start, 1s);
    start = Clock::now();
    Click(EDialogMessage::ClickedOpen);
    EXPECT_LT(Clock::now() - start, 1500ms);
    EXPECT_FALSE(m_pDlg->GetController().IsOpen());
    EXPECT_EQ(m_host.GetOpenCaption(), STR_OPEN);

    // The camera is back on a new terminal behind the same link, so the same port number.
    CPtyLine newLine;
    Relink(newLine);
    Click(EDialogMessage::ClickedOpen);
    ASSERT_TRUE(PumpUntil([&] { return m_pDlg->GetController().IsOpen(); }, 10s));
    ASSERT_EQ(m_host.GetOpenCaption(), STR_CLOSE);
    Click(EDialogMessage::ClickedSnapshot);
    EXPECT_EQ(newLine.Read(1, 5s), Bytes{CMD_CAPTURE});

    ASSERT_TRUE(newLine.Write(secondHalf));
    ASSERT_TRUE(newLine.Write(nextFrame));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == 2; }));

    EXPECT_TRUE(m_host.GetBoxes().empty());
    ASSERT_EQ(SavedNames(),
              (std::vector<std::string>{CFrameStore::FileName(0), CFrameStore::FileName(1)}));
    EXPECT_TRUE(FileHolds(CFrameStore::FileName(0), frame));
    EXPECT_TRUE(FileHolds(CFrameStore::FileName(1), nextFrame));
}
