// The camera goes away, in the middle of an image or between images, and comes back behind the
// same port: the viewer idles meanwhile, asks nobody anything, opens the port again by itself
// and goes on; the image cut by the loss is never saved.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FaultFixture.h"
#include "capture/CameraProtocol.h"
#include "capture/CaptureController.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"
#include "capture/ReconnectPlan.h"
#include "res/Strings.h"
#include "support/ProcessCpuTime.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Short pauses, so a test can drop the link several times; the rule is the program's.
const CReconnectPlan QUICK_PLAN(300ms, 1200ms);

Bytes NumberedFrame(int nIndex) {
    return MakeFrame(3000 + 97 * static_cast<std::size_t>(nIndex), 500 + nIndex);
}

// Plays the camera on one line, on a thread of its own: every request is answered with the
// next numbered frame, until it is destroyed.
class CCameraPlayer {
public:
    CCameraPlayer(CPtyLine& line, std::atomic<int>& nSent)
        : m_thread([this, &line, &nSent] {
              while (!m_bStop.load()) {
                  if (line.Read(1, 20ms) == Bytes{CMD_CAPTURE}) {
                      if (!line.Write(NumberedFrame(nSent.load()))) {
                          return;
                      }
                      ++nSent;
                  }
              }
          }) {}
    ~CCameraPlayer() {
        m_bStop.store(true);
        m_thread.join();
    }
    CCameraPlayer(const CCameraPlayer&) = delete;
    CCameraPlayer& operator=(const CCameraPlayer&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

class ReconnectFaultTest : public FaultTest {
protected:
    // Half an image, then the camera goes: its terminal hangs up once the viewer has the bytes.
    void DropMidImage(CPtyLine& line, int nSeed) {
        const Bytes frame = MakeFrame(6000, 900 + nSeed);
        ASSERT_TRUE(line.Write(Bytes(frame.begin(), frame.begin() + 3000)));
        ASSERT_TRUE(PumpUntil([&] { return m_pController->GetImageBytes() == 3000; }));
        LinkNowhere();
        line.CloseMaster();
        ASSERT_TRUE(PumpUntil([&] { return m_pController->GetLinkState() == ELinkState::Lost; }));
    }
    // The camera is back on a new terminal behind the same link, so the same port number.
    CPtyLine& Return() {
        m_lines.push_back(std::make_unique<CPtyLine>());
        Relink(*m_lines.back());
        return *m_lines.back();
    }

    std::vector<std::unique_ptr<CPtyLine>> m_lines;
};

TEST_F(ReconnectFaultTest, CameraGoneMidImageIsOpenedAgainWithoutTheHalfImage) {
    m_pController->SetReconnectPlan(QUICK_PLAN);
    ASSERT_NO_FATAL_FAILURE(DropMidImage(*m_pLine, 1));
    EXPECT_FALSE(m_pController->IsOpen());
    EXPECT_EQ(m_host.GetOpenCaption(), STR_CLOSE) << "Close ends the reconnecting";

    // Attempts fail while it is away, without a box and without spinning.
    const double dCpuBefore = ProcessCpuSeconds();
    PumpFor(1500ms);
    const double dCpuUsed = ProcessCpuSeconds() - dCpuBefore;
    EXPECT_LT(dCpuUsed, 0.3) << "CPU seconds over 1.5 s away: " << dCpuUsed;
    EXPECT_TRUE(m_host.GetBoxes().empty());

    CPtyLine& line = Return();
    ASSERT_TRUE(PumpUntil([&] { return m_pController->IsOpen(); }, 10s));
    // The rest of the cut image completes nothing; a Snapshot brings a whole one.
    const Bytes rest = MakeFrame(6000, 901);
    ASSERT_TRUE(line.Write(Bytes(rest.begin() + 3000, rest.end())));
    Click(EDialogMessage::ClickedSnapshot);
    EXPECT_EQ(line.Read(1, 5s), Bytes{CMD_CAPTURE});
    const Bytes next = MakeFrame(5000, 2);
    ASSERT_TRUE(line.Write(next));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == 1; }));
    PumpFor(200ms);

    EXPECT_TRUE(m_host.GetBoxes().empty());
    ASSERT_EQ(SavedNames(), std::vector<std::string>{CFrameStore::FileName(0)});
    EXPECT_TRUE(FileHolds(CFrameStore::FileName(0), next));
}

// Video over a link that drops three times, each time in the middle of an image, and comes back
// a while later: every image that arrived whole is saved byte for byte and in order, nothing
// cut or merged is, video resumes by itself within one pause of each return, and Close during a
// pause ends the reconnecting.
TEST_F(ReconnectFaultTest, VideoCarriesOnOverALinkThatDropsThreeTimes) {
    m_pController->SetReconnectPlan(QUICK_PLAN);
    std::atomic<int> nSent{0};
    CPtyLine* pLine = m_pLine.get();
    m_host.SetVideoTick(true);
    for (int nDrop = 0; nDrop < 3; ++nDrop) {
        {
            const CCameraPlayer camera(*pLine, nSent);
            if (nDrop == 0) {  // the fixture opened the port; video starts here
                Click(EDialogMessage::ClickedVideo);
            }
            const int nShown = m_host.GetShownCount();
            const auto returned = Clock::now();
            ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() > nShown; }, 15s));
            const auto resumed = Clock::now() - returned;
            if (nDrop > 0) {
                std::printf("return %d: first image %.0f ms after the camera was back\n", nDrop,
                            std::chrono::duration<double, std::milli>(resumed).count());
            }
            // One pause (the longest, 1.2 s) and the image itself; the rest is a busy machine.
            EXPECT_LT(resumed, 5s) << "video did not resume by itself";
            ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() >= nShown + 3; }));
        }
        ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == nSent.load(); }));
        ASSERT_NO_FATAL_FAILURE(DropMidImage(*pLine, nDrop));
        PumpFor(1000ms);  // away: an attempt or two fail
        pLine = &Return();
    }
    // The last return waits for an attempt that Close cancels.
    ASSERT_TRUE(PumpUntil([&] { return m_pController->GetLinkState() == ELinkState::Lost; }));
    Click(EDialogMessage::ClickedOpen);
    EXPECT_EQ(m_host.GetOpenCaption(), STR_OPEN);
    PumpFor(2500ms);
    EXPECT_FALSE(m_pController->IsOpen());
    EXPECT_FALSE(m_pController->IsOpening());
    EXPECT_TRUE(pLine->Read(1, 100ms).empty()) << "nothing reached the closed port's camera";

    EXPECT_TRUE(m_host.GetBoxes().empty());
    const int nWhole = nSent.load();
    ASSERT_GE(nWhole, 9);
    std::vector<std::string> expected;
    for (int i = 0; i < nWhole; ++i) {
        expected.push_back(CFrameStore::FileName(i));
    }
    ASSERT_EQ(SavedNames(), expected);
    for (int i = 0; i < nWhole; ++i) {
        EXPECT_TRUE(FileHolds(CFrameStore::FileName(i), NumberedFrame(i))) << "image " << i;
    }
}

}  // namespace
