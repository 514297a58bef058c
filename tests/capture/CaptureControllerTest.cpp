#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/CameraProtocol.h"
#include "capture/CaptureController.h"
#include "capture/DrainRule.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"
#include "capture/ICaptureThread.h"
#include "capture/ICaptureView.h"
#include "capture/PreviewSink.h"
#include "capture/RecordingSink.h"
#include "capture/StallRule.h"
#include "capture/VideoRecorder.h"
#include "serial/ISerialPort.h"
#include "support/FakeSerialPort.h"
#include "support/MemoryRecordFile.h"
#include "support/TempDir.h"
#include "support/TestFrames.h"

namespace {

// The port list's entry of port nPort, as Windows lists it.
SerialPortEntry Entry(std::int32_t nPort) {
    const std::string strName = "COM" + std::to_string(nPort);
    return {nPort, strName, "\\\\.\\" + strName, strName};
}

namespace fs = std::filesystem;

// What happened, in order: "progress N" (the bar shown at N), "show N" (frame length),
// "write 10", plus at each show and write how many image files existed at that moment.
using Log = std::vector<std::string>;

std::size_t CountImages(const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;  // the folder may be gone, in the file error tests
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        n += entry.path().extension() == ".jpg" ? 1 : 0;
    }
    return n;
}

// The thread's clock stands still unless a test moves it.
class CRecordingWindow : public ICaptureThread, public ICaptureView {
public:
    CRecordingWindow(Log& log, const fs::path& dir) : m_log(log), m_dir(dir) {}
    void PostPortReceive(std::int32_t) override {}
    void PostPortOpened(std::int32_t) override {}
    void StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) override {
        switch (timer) {
            case ECaptureTimer::Stall:
                m_nTimerMs = static_cast<std::int32_t>(delay.count());
                break;
            case ECaptureTimer::Reconnect:
                m_reconnectTimers.push_back(static_cast<std::int32_t>(delay.count()));
                break;
            case ECaptureTimer::Drain:
                m_bDrainTimer = true;
                break;
            case ECaptureTimer::Progress:
                m_progressTimer = delay;
                break;
            case ECaptureTimer::Record:
                m_recordTimer = delay;
                break;
        }
    }
    void StopTimer(ECaptureTimer timer) override {
        switch (timer) {
            case ECaptureTimer::Stall:
                m_nTimerMs = 0;
                break;
            case ECaptureTimer::Reconnect:
                m_bReconnectStopped = true;
                break;
            case ECaptureTimer::Drain:
                m_bDrainTimer = false;
                break;
            case ECaptureTimer::Progress:
                m_progressTimer.reset();
                break;
            case ECaptureTimer::Record:
                m_recordTimer.reset();
                break;
        }
    }
    Clock::time_point Now() override { return m_now; }
    bool IsOtherWorkWaiting() override { return m_bOtherWork; }
    void SetProgressPos(std::int32_t nPos) override {
        m_log.push_back("progress " + std::to_string(nPos));
    }
    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) override {
        m_shown.emplace_back(pData, pData + nLength);
        m_log.push_back("show " + std::to_string(nLength) + " files " +
                        std::to_string(CountImages(m_dir)));
        return !m_bRefuse;
    }
    std::vector<Bytes> m_shown;
    std::optional<std::chrono::milliseconds> m_recordTimer;
    bool m_bRefuse = false;       // every picture is refused, as data that does not decode
    std::int32_t m_nTimerMs = 0;  // the running stall timer's interval; 0 when stopped
    std::vector<std::int32_t> m_reconnectTimers;  // every start, in order
    bool m_bReconnectStopped = false;
    bool m_bDrainTimer = false;                                // a drain waits on its timer
    std::optional<std::chrono::milliseconds> m_progressTimer;  // the bar's catch-up, if running
    bool m_bOtherWork = false;
    Clock::time_point m_now = Clock::time_point{} + std::chrono::hours(1);

private:
    Log& m_log;
    const fs::path& m_dir;
};

// The test's name, which a parameterized test's "/" would make a path.
std::string FolderName() {
    std::string strName = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(strName.begin(), strName.end(), '/', '_');
    return strName;
}

const Bytes FRAME_A = {0xFF, 0xD8, 0x01, 0xFF, 0xD9};
const Bytes FRAME_B = {0xFF, 0xD8, 0x02, 0x03, 0xFF, 0xD9};

class CaptureControllerTest : public testing::Test {
protected:
    void SetUp() override {
        auto pPort = std::make_unique<CFakeSerialPort>();
        pPort->m_onWrite = [this](const std::uint8_t* pData, int /*nCount*/) {
            m_log.push_back("write " + std::to_string(pData[0]) + " files " +
                            std::to_string(CountImages(m_dir)));
        };
        m_pPort = pPort.get();
        m_pController = std::make_unique<CCaptureController>(std::move(pPort));
        m_pController->SetFrontEnd(&m_window, &m_window);
        m_pController->AddSink(m_preview);
        m_pController->AddSink(m_store);
        ASSERT_TRUE(m_pController->Open(Entry(3)));
    }
    void TearDown() override { m_pController.reset(); }

    Log Take() { return std::exchange(m_log, {}); }
    // Drains as the window does: again on the drain timer for as long as the drain asks for
    // more, as one whose time was up with bytes left (a busy machine) does.
    // What failed, the first first.
    Outcome DrainAll() {
        Outcome drained = m_pController->OnPortReceive();
        while (std::exchange(m_window.m_bDrainTimer, false)) {
            Outcome more = m_pController->OnTimer(ECaptureTimer::Drain);
            if (drained) {
                drained = std::move(more);
            }
        }
        return drained;
    }

    CTempDir m_tempDir{FolderName()};
    const fs::path& m_dir = m_tempDir.Path();
    CFrameStore m_store{m_dir};
    Log m_log;
    CRecordingWindow m_window{m_log, m_dir};
    CPreviewSink m_preview{m_window};
    CFakeSerialPort* m_pPort = nullptr;
    std::unique_ptr<CCaptureController> m_pController;
};

TEST_F(CaptureControllerTest, SetNotifyWindowReachesThePort) {
    EXPECT_EQ(m_pPort->m_pNotify, &m_window);
}

TEST_F(CaptureControllerTest, EmptyNotificationDoesNothing) {
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m_pPort->m_nReads, 0);
    EXPECT_FALSE(m_window.m_bDrainTimer);
}

// A drain takes what was queued when it began; bytes that arrive meanwhile wait for the drain
// timer, behind the window's other events, however fast bytes arrive. The reader posts nothing
// for them meanwhile, and a notification that comes all the same brings no second drain.
TEST_F(CaptureControllerTest, LateBytesWaitForTheDrainTimer) {
    m_pPort->Receive({0xFF, 0xD8, 0x01});
    m_pPort->m_onDrained = [this] { m_pPort->Receive({0xFF, 0xD9}); };
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_pPort->m_queue.size(), 2u);
    EXPECT_TRUE(m_window.m_shown.empty());
    EXPECT_TRUE(m_window.m_bDrainTimer);
    EXPECT_TRUE(m_pPort->IsNotifyPosted());
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_pPort->m_queue.size(), 2u);
    m_window.m_bDrainTimer = false;
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Drain));
    EXPECT_TRUE(m_pPort->m_queue.empty());
    ASSERT_EQ(m_window.m_shown.size(), 1u);
    EXPECT_EQ(m_window.m_shown[0], FRAME_A);
    EXPECT_FALSE(m_window.m_bDrainTimer);
}

// Bytes the reader announced while the drain ran come with its notification, unless input or
// painting waits: then the drain timer lets that go first.
TEST_F(CaptureControllerTest, AnnouncedBytesWaitForTheTimerOnlyWhileOtherWorkWaits) {
    for (const bool bOtherWork : {false, true}) {
        m_window.m_bOtherWork = bOtherWork;
        m_window.m_bDrainTimer = false;
        m_pPort->Receive({0x00});
        m_pPort->m_onDrained = [this] {
            m_pPort->Receive({0x00});
            m_pPort->m_bNotifyPosted = true;  // as the reader does for them
        };
        EXPECT_TRUE(m_pController->OnPortReceive());
        EXPECT_EQ(m_window.m_bDrainTimer, bOtherWork) << "other work waiting: " << bOtherWork;
        m_pPort->m_queue.clear();
    }
}

// The bar is shown at the end of a drain, at most about once a tick; a change inside the tick
// is shown by the catch-up, with the last position, unless a later drain shows it first.
TEST_F(CaptureControllerTest, ProgressIsShownOncePerTickWithTheLastPosition) {
    const auto Data = [](std::size_t nCount) { return Bytes(nCount, 0x11); };
    const auto Progress = [this] {
        Log progress;
        for (const std::string& strEvent : Take()) {
            if (strEvent.rfind("progress", 0) == 0) {
                progress.push_back(strEvent);
            }
        }
        return progress;
    };
    // About 100 bytes move the bar by one; each time it is shown, it is further on.
    const auto Position = [](const Log& shown) {
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? -1 : std::stoi(shown[0].substr(shown[0].find(' ') + 1));
    };
    m_pPort->Receive({0xFF, 0xD8});
    m_pPort->Receive(Data(300));
    EXPECT_TRUE(m_pController->OnPortReceive());
    const int nFirst = Position(Progress());
    EXPECT_GE(nFirst, 2);
    EXPECT_FALSE(m_window.m_progressTimer);

    m_window.m_now += std::chrono::milliseconds(30);
    m_pPort->Receive(Data(100));
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_TRUE(Progress().empty());
    ASSERT_TRUE(m_window.m_progressTimer);
    EXPECT_EQ(*m_window.m_progressTimer,
              CDrainRule::TICK + 2 * CDrainRule::SLACK - std::chrono::milliseconds(30));
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Progress));
    const int nSecond = Position(Progress());
    EXPECT_GT(nSecond, nFirst);

    m_window.m_now += CDrainRule::TICK;
    m_pPort->Receive(Data(100));
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_GT(Position(Progress()), nSecond);
    EXPECT_FALSE(m_window.m_progressTimer);
}

// The picture first, then the file, then the next request.
TEST_F(CaptureControllerTest, VideoShowsThenSavesThenRequestsOncePerFrame) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    EXPECT_EQ(Take(), (Log{"write 16 files 0"}));
    m_pPort->Receive(FRAME_A);
    m_pPort->Receive({0x00, 0xFF, 0xD9});  // a stray end marker between images
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll());
    EXPECT_EQ(Take(),
              (Log{"show 5 files 0", "write 16 files 1", "show 6 files 1", "write 16 files 2"}));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"), FRAME_B);
}

// A picture the window cannot decode is still kept, and video goes on: no frame is lost for it.
TEST_F(CaptureControllerTest, RefusedPictureIsSavedAndVideoGoesOn) {
    m_window.m_bRefuse = true;
    EXPECT_TRUE(m_pController->SetVideo(true));
    Take();
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_0.jpg"), FRAME_A);
    EXPECT_EQ(Take().back(), "write 16 files 1");
}

TEST_F(CaptureControllerTest, VideoOffFinishesTheFrameWithoutARequest) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive({0xFF, 0xD8, 0x01});
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_TRUE(m_pController->SetVideo(false));
    Take();
    m_pPort->Receive({0xFF, 0xD9});
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(Take(), (Log{"show 5 files 0"}));
    EXPECT_TRUE(fs::exists(m_dir / "Moravik_0.jpg"));
    m_pController->RequestSnapshot();
    EXPECT_EQ(Take(), (Log{"write 16 files 1"}));
}

// A file error leaves the drain inside the completion: no request, the rest stays queued, and
// the next notification goes on with it.
TEST_F(CaptureControllerTest, FileErrorStopsTheDrainAndTheRequest) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    Take();
    fs::remove_all(m_dir);  // even root cannot create a file there
    m_pPort->Receive(FRAME_A);
    m_pPort->Receive(FRAME_B);
    const Outcome failed = m_pController->OnPortReceive();
    EXPECT_EQ(failed.strLine, "Cannot save the image \"" + (m_dir / "Moravik_0.jpg").string() +
                                  "\": " + std::strerror(ENOENT));
    EXPECT_EQ(m_pPort->m_queue.size(), FRAME_B.size());
    for (const std::string& strEvent : Take()) {
        EXPECT_EQ(strEvent.rfind("write", 0), std::string::npos) << strEvent;
    }
    fs::create_directory(m_dir);
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_TRUE(m_pPort->m_queue.empty());
    EXPECT_TRUE(fs::exists(m_dir / "Moravik_1.jpg"));
    EXPECT_EQ(Take().back(), "write 16 files 1");
}

// The port hands the drain its bytes in runs of any length: what the drain does with them is
// the same, byte for byte.
class RunLengthTest : public CaptureControllerTest,
                      public testing::WithParamInterface<std::size_t> {
protected:
    void SetUp() override {
        CaptureControllerTest::SetUp();
        m_pPort->m_nRunLimit = GetParam();
    }
};

TEST_P(RunLengthTest, ShowsSavesAndRequestsAsOneByteRunsDo) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    Take();
    const Bytes image = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0x00, 0x22, 0xFF, 0xD9};
    m_pPort->Receive(FRAME_A);
    m_pPort->Receive({0x00, 0xFF, 0xD9, 0xFF});  // a stray end, and an FF before the next start
    m_pPort->Receive(image);
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll());
    Log notProgress;
    for (const std::string& strEvent : Take()) {
        if (strEvent.rfind("progress", 0) != 0) {
            notProgress.push_back(strEvent);
        }
    }
    EXPECT_EQ(notProgress, (Log{"show 5 files 0", "write 16 files 1", "show 12 files 1",
                                "write 16 files 2", "show 6 files 2", "write 16 files 3"}));
    EXPECT_EQ(m_window.m_shown, (std::vector<Bytes>{FRAME_A, image, FRAME_B}));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"), image);
}

// The picture that cannot be saved takes its own bytes and not one more, whatever the run.
TEST_P(RunLengthTest, FileErrorLeavesExactlyTheBytesAfterThePicture) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    fs::remove_all(m_dir);  // even root cannot create a file there
    m_pPort->Receive({0x00});
    m_pPort->Receive(FRAME_A);
    m_pPort->Receive(FRAME_B);
    EXPECT_FALSE(DrainAll());
    EXPECT_EQ(m_pPort->m_queue, std::deque<std::uint8_t>(FRAME_B.begin(), FRAME_B.end()));
    fs::create_directory(m_dir);
    EXPECT_TRUE(DrainAll());
    EXPECT_TRUE(m_pPort->m_queue.empty());
    EXPECT_EQ(m_window.m_shown, (std::vector<Bytes>{FRAME_A, FRAME_B}));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"), FRAME_B);
}

// The answer to the request a completed picture sent arrives while the drain runs: it is no
// part of what was queued when the drain began, so it waits for the next.
TEST_P(RunLengthTest, BytesQueuedDuringTheDrainWaitForTheNext) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive(FRAME_A);
    m_pPort->Receive({0x00, 0x00});
    m_pPort->m_onWrite = [this](const std::uint8_t*, int) { m_pPort->Receive(FRAME_B); };
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_window.m_shown, std::vector<Bytes>{FRAME_A});
    EXPECT_EQ(m_pPort->m_queue, std::deque<std::uint8_t>(FRAME_B.begin(), FRAME_B.end()));
    EXPECT_TRUE(m_window.m_bDrainTimer);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunLengthTest, testing::Values(1, 2, 3, 5, 64, SIZE_MAX),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return info.param == SIZE_MAX ? std::string("Whole")
                                                           : std::to_string(info.param);
                         });

// Bytes that reached the queue before Close are drained by a later notification; a frame they
// complete is shown and saved, and the request finds the port closed.
TEST_F(CaptureControllerTest, BytesQueuedBeforeCloseAreDrainedAfterIt) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(m_pController->Close());
    EXPECT_FALSE(m_pController->IsOpen());
    EXPECT_TRUE(m_pController->IsVideo());
    EXPECT_TRUE(m_pController->OnPortReceive());
    ASSERT_EQ(m_window.m_shown.size(), 1u);
    EXPECT_TRUE(fs::exists(m_dir / "Moravik_0.jpg"));
}

TEST_F(CaptureControllerTest, ClosedPortPartialFrameGoesOnAfterReopen) {
    m_pPort->Receive({0xFF, 0xD8, 0x01});
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_TRUE(m_pController->Close());
    ASSERT_TRUE(m_pController->Open(Entry(4)));
    m_pPort->Receive({0xFF, 0xD9});
    EXPECT_TRUE(m_pController->OnPortReceive());
    ASSERT_EQ(m_window.m_shown.size(), 1u);
    EXPECT_EQ(m_window.m_shown[0], FRAME_A);
}

// Video mode asks again when a request brings nothing for the stall interval; any byte
// received, a completed frame's request and a new request start the wait afresh.
TEST_F(CaptureControllerTest, VideoAsksAgainAfterAStall) {
    m_pController->SetStallInterval(150);
    EXPECT_TRUE(m_pController->SetVideo(true));
    EXPECT_EQ(m_window.m_nTimerMs, 150);
    Take();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));  // the request was lost
    EXPECT_EQ(Take(), (Log{"write 16 files 0"}));
    m_pPort->Receive({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x01});  // a scan under way
    m_window.m_nTimerMs = 0;
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_window.m_nTimerMs, 150) << "bytes of the image restart the wait";
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));  // its end was lost
    const Bytes whole = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x02, 0xFF, 0xD9};
    m_pPort->Receive(whole);  // the camera answers the repeated request
    EXPECT_TRUE(m_pController->OnPortReceive());
    ASSERT_EQ(m_window.m_shown.size(), 1u);
    EXPECT_EQ(m_window.m_shown[0], whole);
    EXPECT_EQ(m_window.m_nTimerMs, 150);
}

// The stall timer never sends when video mode is off, the port is closed, or a file error
// stopped the requests; unticking and closing stop it.
TEST_F(CaptureControllerTest, StallTimerStaysQuietWhenVideoIsNotWaiting) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    EXPECT_TRUE(m_pController->SetVideo(false));
    EXPECT_EQ(m_window.m_nTimerMs, 0);
    Take();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_TRUE(Take().empty());

    EXPECT_TRUE(m_pController->SetVideo(true));
    EXPECT_TRUE(m_pController->Close());
    EXPECT_EQ(m_window.m_nTimerMs, 0);
    Take();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_TRUE(Take().empty());
}

TEST_F(CaptureControllerTest, FileErrorStopsTheStallTimerUntilTheUserActs) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    fs::remove_all(m_dir);  // even root cannot create a file there
    m_pPort->Receive(FRAME_A);
    EXPECT_FALSE(m_pController->OnPortReceive());
    EXPECT_EQ(m_window.m_nTimerMs, 0);
    Take();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    m_pPort->Receive({0x00});
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_window.m_nTimerMs, 0) << "a byte must not restart a stopped video";
    EXPECT_TRUE(Take().empty());
    fs::create_directory(m_dir);
    m_pController->RequestSnapshot();
    EXPECT_EQ(m_window.m_nTimerMs, CStallRule::CEILING.count());
}

// A port opened again with Video still ticked has no request under way: the stall timer sends
// one.
TEST_F(CaptureControllerTest, ReopenedPortInVideoModeGetsARequest) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    EXPECT_TRUE(m_pController->Close());
    ASSERT_TRUE(m_pController->Open(Entry(4)));
    EXPECT_EQ(m_window.m_nTimerMs, CStallRule::CEILING.count());
    Take();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_EQ(Take(), (Log{"write 16 files 0"}));
}

// With reconnecting turned off, a reader that stopped on a failure: the bytes before it still
// make their image, the partial frame after it is dropped, the port closes and the error says
// why.
TEST_F(CaptureControllerTest, ReaderFailureWithoutReconnectingClosesThePortAfterItsBytes) {
    m_pController->SetReconnect(false);
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive(FRAME_A);
    m_pPort->Receive({0xFF, 0xD8, 0x07});
    m_pPort->m_strFailure = "poll: Invalid argument";
    EXPECT_EQ(m_pController->OnPortReceive().strLine,
              "The COM port stopped receiving and was closed: poll: Invalid argument");
    EXPECT_EQ(m_window.m_shown.size(), 1u);
    EXPECT_FALSE(m_pController->IsOpen());
    EXPECT_EQ(m_pController->GetLinkState(), ELinkState::Closed);
    EXPECT_EQ(m_window.m_nTimerMs, 0);
    EXPECT_TRUE(m_window.m_reconnectTimers.empty());
    EXPECT_TRUE(m_pController->OnPortReceive());  // told once
    ASSERT_TRUE(m_pController->Open(Entry(3)));
    m_pPort->Receive({0x08, 0xFF, 0xD9});  // the dropped frame's end completes nothing
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_window.m_shown.size(), 1u);
}

// A port whose driver would not take the line settings is open all the same: the status says
// so while the link is open, and nothing of a line it no longer has once the link is lost.
TEST_F(CaptureControllerTest, TheLineNoteIsToldWhileTheLinkIsOpen) {
    EXPECT_EQ(m_pController->GetLinkStatus().strLineNote, "");
    m_pPort->m_strLineNote = "COM3: the line could not be set";
    EXPECT_EQ(m_pController->GetLinkStatus().strLineNote, "COM3: the line could not be set");
    m_pPort->m_strFailure = "the device hung up";
    EXPECT_TRUE(m_pController->OnPortReceive());
    ASSERT_EQ(m_pController->GetLinkState(), ELinkState::Lost);
    EXPECT_EQ(m_pController->GetLinkStatus().strLineNote, "");
}

// Inside an image video waits the full interval, and bytes that only wait for their drain are
// no silence: nothing is asked again while an answer is there.
TEST_F(CaptureControllerTest, BytesWaitingForTheirDrainAreNoSilence) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    for (std::size_t i = 0; i < CStallRule::LEARNED_AFTER; ++i) {
        m_pPort->Receive(FRAME_A);
        EXPECT_TRUE(m_pController->OnPortReceive());
    }
    m_pPort->Receive({0xFF, 0xD8, 0x01});
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_window.m_nTimerMs, CStallRule::FLOOR.count()) << "inside an image, the link's pace";

    m_pPort->Receive({0x02});  // waits for its drain
    m_pPort->m_written.clear();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_TRUE(m_pPort->m_written.empty());
    m_pPort->Receive({0xFF, 0xD9});
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_EQ(m_window.m_shown.back(), (Bytes{0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9}));
}

// A camera that answers at once teaches the controller a short interval, down to the floor.
TEST_F(CaptureControllerTest, TheStallIntervalFollowsTheCamerasAnswers) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    for (std::size_t i = 0; i < CStallRule::LEARNED_AFTER; ++i) {
        EXPECT_EQ(m_window.m_nTimerMs, CStallRule::CEILING.count());
        m_pPort->Receive(FRAME_A);
        EXPECT_TRUE(m_pController->OnPortReceive());
    }
    EXPECT_EQ(m_window.m_nTimerMs, CStallRule::FLOOR.count());
    ASSERT_TRUE(m_pController->Open(Entry(3)));
    EXPECT_EQ(m_window.m_nTimerMs, CStallRule::CEILING.count()) << "a new port, unknown";
}

class ReconnectTest : public CaptureControllerTest {
protected:
    // The link goes away after bytes: what the port received, then the reader's failure.
    void Lose(const Bytes& bytesBefore = {}) {
        m_pPort->Receive(bytesBefore);
        m_pPort->m_strFailure = "the device hung up";
        EXPECT_TRUE(m_pController->OnPortReceive());
    }
    // The reconnect timer's tick and the end of the attempt it began.
    EOpenStep Attempt() {
        EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Reconnect));
        EXPECT_TRUE(m_pController->IsOpening());
        return m_pController->OnPortOpened().step;
    }
};

// The frame under way is dropped, nothing is asked of the user, and the same port is opened
// again after pauses that grow to the longest; once back, video asks at once and every image
// that arrives whole is saved as it came.
TEST_F(ReconnectTest, LostLinkDropsThePartialFrameAndComesBackWithGrowingPauses) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    Lose({0xFF, 0xD8, 0x05, 0x06});
    EXPECT_FALSE(m_pController->IsOpen());
    EXPECT_EQ(m_pController->GetLinkState(), ELinkState::Lost);
    EXPECT_EQ(m_window.m_nTimerMs, 0) << "no stall requests to a lost port";
    EXPECT_TRUE(m_window.m_shown.empty());

    m_pPort->m_missing = {3};  // the camera is still away
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Attempt(), EOpenStep::Waiting) << "a failed attempt is nobody's to answer";
        EXPECT_EQ(m_pController->GetLinkState(), ELinkState::Lost);
    }
    EXPECT_EQ(m_window.m_reconnectTimers,
              (std::vector<std::int32_t>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{3, 3, 3, 3, 3, 3, 3}));
    // The entry the user opened, as the list gave it: nothing looks its device up again.
    EXPECT_EQ(m_pPort->m_openedDevices, std::vector<std::string>(7, Entry(3).strDevice));
    EXPECT_EQ(m_pController->GetLinkStatus().strPort, "COM3");

    m_pPort->m_missing.clear();
    m_pPort->m_written.clear();
    EXPECT_EQ(Attempt(), EOpenStep::Opened);
    EXPECT_EQ(m_pController->GetLinkState(), ELinkState::Open);
    EXPECT_EQ(m_pPort->m_written, Bytes{CMD_CAPTURE}) << "video asks at once";
    EXPECT_EQ(m_window.m_nTimerMs, CStallRule::CEILING.count());
    m_pPort->Receive({0x07, 0xFF, 0xD9});  // the end of the dropped frame completes nothing
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(m_pController->OnPortReceive());
    ASSERT_EQ(m_window.m_shown, std::vector<Bytes>{FRAME_B});
    EXPECT_EQ(CountImages(m_dir), 1u);

    // Bytes came: the next loss starts from the first pause again.
    Lose();
    EXPECT_EQ(m_window.m_reconnectTimers.back(), 2000);
}

// A Snapshot under way when the link went is not repeated; without video nothing is asked.
TEST_F(ReconnectTest, SnapshotInFlightIsNotRepeated) {
    m_pController->RequestSnapshot();
    Lose();
    m_pPort->m_written.clear();
    EXPECT_EQ(Attempt(), EOpenStep::Opened);
    EXPECT_TRUE(m_pPort->m_written.empty());
}

// Video turned off while the link is away stays off when it is back.
TEST_F(ReconnectTest, VideoTurnedOffMeanwhileStaysOff) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    Lose();
    EXPECT_TRUE(m_pController->SetVideo(false));
    m_pPort->m_written.clear();
    EXPECT_EQ(Attempt(), EOpenStep::Opened);
    EXPECT_TRUE(m_pPort->m_written.empty());
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_TRUE(m_pPort->m_written.empty());
}

// Close ends reconnecting, during a pause or during an attempt: the port stays closed, and a
// late tick or a late end of the attempt opens nothing.
TEST_F(ReconnectTest, CloseEndsReconnecting) {
    Lose();
    EXPECT_TRUE(m_pController->Close());
    EXPECT_TRUE(m_window.m_bReconnectStopped);
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Reconnect));
    EXPECT_FALSE(m_pController->IsOpening());
    EXPECT_EQ(m_pController->GetLinkState(), ELinkState::Closed);

    ASSERT_TRUE(m_pController->Open(Entry(3)));
    Lose();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Reconnect));
    EXPECT_TRUE(m_pController->Close());
    EXPECT_EQ(m_pController->OnPortOpened().step, EOpenStep::Waiting);
    EXPECT_FALSE(m_pController->IsOpen());
    EXPECT_EQ(m_pController->GetLinkState(), ELinkState::Closed);
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{3, 3}));
}

// Two of video's requests in a row without an answer: the camera is said to be silent, until
// a byte comes.
TEST_F(ReconnectTest, UnansweredRequestsShowAsASilentCamera) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_FALSE(m_pController->GetLinkStatus().bCameraSilent);
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_TRUE(m_pController->GetLinkStatus().bCameraSilent);
    m_pPort->Receive({0x00});
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_FALSE(m_pController->GetLinkStatus().bCameraSilent);
}

// A sink after the store hears of each picture saved, with its number, path and size, before
// video's next request; one that asks video to stop there has no request sent, and the
// controller turns video off once every sink has had the picture.
TEST_F(CaptureControllerTest, EachSavedPictureIsReportedBeforeTheNextRequest) {
    struct CReporter : IPictureSink {
        explicit CReporter(Log& log) : m_log(log) {}
        SinkReply Take(CompletedPicture& picture) override {
            const std::int32_t nNumber = picture.saved ? picture.saved->nNumber : -1;
            m_log.push_back("saved " + std::to_string(nNumber) + " " +
                            (picture.saved ? fs::path(picture.saved->strPath).filename().string()
                                           : std::string("-")) +
                            " " + std::to_string(picture.pBytes->size()));
            return {Outcome::Ok(), nNumber == 1 ? EVideoAsk::Stop : EVideoAsk::GoOn};
        }
        Log& m_log;
    } reporter(m_log);
    m_pController->AddSink(reporter);
    EXPECT_TRUE(m_pController->SetVideo(true));
    Take();
    m_pPort->Receive(FRAME_A);
    m_pPort->Receive(FRAME_B);
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(DrainAll());
    const Log log = Take();
    const Log saved = {"saved 0 Moravik_0.jpg 5", "write 16 files 1", "saved 1 Moravik_1.jpg 6",
                       "saved 2 Moravik_2.jpg 5"};
    Log notProgress;
    for (const std::string& strEvent : log) {
        if (strEvent.rfind("saved", 0) == 0 || strEvent.rfind("write", 0) == 0) {
            notProgress.push_back(strEvent);
        }
    }
    EXPECT_EQ(notProgress, saved);
    EXPECT_FALSE(m_pController->IsVideo());
}

// A Snapshot that brings nothing for the stall interval says the camera is silent, as video
// does, without asking again: one click, one request. A byte of an answer ends it.
TEST_F(CaptureControllerTest, UnansweredSnapshotShowsAsASilentCamera) {
    m_pController->RequestSnapshot();
    EXPECT_EQ(m_window.m_nTimerMs, CStallRule::CEILING.count());
    EXPECT_FALSE(m_pController->GetLinkStatus().bCameraSilent);
    m_pPort->m_written.clear();
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_TRUE(m_pController->GetLinkStatus().bCameraSilent);
    EXPECT_TRUE(m_pPort->m_written.empty());

    m_pController->RequestSnapshot();  // asked again, still silent until it answers
    EXPECT_TRUE(m_pController->GetLinkStatus().bCameraSilent);
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(m_pController->OnPortReceive());
    EXPECT_FALSE(m_pController->GetLinkStatus().bCameraSilent);
    EXPECT_EQ(m_window.m_nTimerMs, 0) << "an answered Snapshot leaves no timer behind";
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Stall));
    EXPECT_FALSE(m_pController->GetLinkStatus().bCameraSilent);
}

}  // namespace

namespace {

// Films go to memory; the table's rows tell what each holds.
class RecordingTest : public ReconnectTest {
protected:
    void SetUp() override {
        ReconnectTest::SetUp();
        m_pController->AddSink(m_recording);
    }
    void TearDown() override {
        m_pController.reset();
        ReconnectTest::TearDown();
    }
    // The rows of the film's table, as "file,cut_images,reconnects".
    std::vector<std::string> Rows(const std::string& strFilm) {
        const fs::path table = fs::path(strFilm).replace_extension(".csv");
        std::vector<std::string> rows;
        for (const std::vector<std::string>& fields : CsvRows(m_pDisk->files[table.string()])) {
            rows.push_back(fields.at(1) + "," + fields.at(9) + "," + fields.at(10));
        }
        return rows;
    }

    std::shared_ptr<MemoryDisk> m_pDisk = std::make_shared<MemoryDisk>();
    CVideoRecorder m_recorder{MemoryDisk::Creator(m_pDisk)};
    CRecordingSink m_recording{m_recorder, ERecordScope::Video, m_store};
};

// Recording on, video's pictures go into one film from the first to video's end, a lost link
// and its return included, with what was lost between; a Snapshot outside video does not. The
// record timer keeps the film on the disk while it runs.
TEST_F(RecordingTest, VideosPicturesMakeOneFilmUntilVideoEnds) {
    EXPECT_TRUE(m_recording.SetRecording(true));
    m_pPort->Receive(FRAME_A);  // a Snapshot's
    EXPECT_TRUE(DrainAll());
    EXPECT_FALSE(m_recording.IsRecording());
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(DrainAll());
    ASSERT_TRUE(m_recording.IsRecording());
    const std::string strFilm = m_recording.GetPath();
    EXPECT_EQ(m_window.m_recordTimer, std::chrono::milliseconds(CRecordingSink::RECORD_TICK_MS));
    EXPECT_TRUE(m_pController->GetLinkStatus().recording.has_value());

    // An image whose end was lost (a start marker in its coded data starts the next), and the
    // next one, which the link takes with it.
    m_pPort->Receive(
        {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12});
    Lose({0x13});
    EXPECT_EQ(Attempt(), EOpenStep::Opened);
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll());
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Record));
    m_recording.Settle();
    EXPECT_GT(m_pDisk->syncs[strFilm], 0);

    EXPECT_TRUE(m_pController->SetVideo(false));
    EXPECT_FALSE(m_recording.IsRecording());
    EXPECT_FALSE(m_window.m_recordTimer.has_value());
    EXPECT_FALSE(m_pController->GetLinkStatus().recording.has_value());
    EXPECT_EQ(Rows(strFilm), (std::vector<std::string>{"1,0,0", "2,2,1"}));

    // Video again: a new film, which closing the port ends.
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(DrainAll());
    const std::string strSecond = m_recording.GetPath();
    EXPECT_NE(strSecond, strFilm);
    EXPECT_TRUE(m_pController->Close());
    EXPECT_FALSE(m_recording.IsRecording());
    EXPECT_EQ(Rows(strSecond), (std::vector<std::string>{"3,0,0"}));
}

// A disk that stalls holds up neither the drain nor video: the picture is saved and the next
// asked for while the film's write waits, and ending the film waits for what was handed on.
TEST_F(RecordingTest, AStalledDiskHoldsUpNeitherTheDrainNorVideo) {
    EXPECT_TRUE(m_recording.SetRecording(true));
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(DrainAll());
    const std::string strFilm = m_recording.GetPath();
    m_pDisk->gate.Shut();
    m_pPort->m_written.clear();
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll());
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Record));
    EXPECT_EQ(m_pPort->m_written, (Bytes{CMD_CAPTURE}));
    EXPECT_EQ(CountImages(m_dir), 2u);
    m_pDisk->gate.Open();
    EXPECT_TRUE(m_pController->SetVideo(false));
    EXPECT_FALSE(m_pDisk->gate.TimedOut()) << "the drain waited for the disk";
    EXPECT_EQ(Rows(strFilm), (std::vector<std::string>{"0,0,0", "1,0,0"}));
}

// A film that fails on its own thread says so with the next picture or tick, and video goes on:
// the pictures were saved, the next one asked for, and no new film starts until recording or
// video is turned on again.
TEST_F(RecordingTest, AFilmThatFailsIsToldAtTheNextTickAndVideoGoesOn) {
    EXPECT_TRUE(m_recording.SetRecording(true));
    EXPECT_TRUE(m_pController->SetVideo(true));
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(DrainAll());
    m_recording.Settle();
    m_pDisk->nCapacity = m_pDisk->Used();
    m_pPort->m_written.clear();
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll()) << "the drain does not wait for the disk";
    m_recording.Settle();
    EXPECT_TRUE(m_recording.IsRecording()) << "not told yet";
    const Outcome failed = m_pController->OnTimer(ECaptureTimer::Record);
    EXPECT_NE(failed.strLine.find(std::strerror(ENOSPC)), std::string::npos) << failed.strLine;
    EXPECT_FALSE(m_recording.IsRecording());
    EXPECT_FALSE(m_window.m_recordTimer.has_value());
    EXPECT_TRUE(m_pController->OnTimer(ECaptureTimer::Record)) << "told once";
    m_pPort->Receive(FRAME_A);
    EXPECT_TRUE(DrainAll());
    EXPECT_EQ(CountImages(m_dir), 3u);
    EXPECT_EQ(m_pPort->m_written, (Bytes{CMD_CAPTURE, CMD_CAPTURE}));
    m_pDisk->nCapacity = UINT64_MAX;
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll());
    EXPECT_FALSE(m_recording.IsRecording());
    EXPECT_TRUE(m_recording.SetRecording(true));
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll());
    EXPECT_TRUE(m_recording.IsRecording());
}

}  // namespace

// An image during which the line reported an error is not saved though it ends well: it is
// counted for the window's title, video asks for the next at once, and a sound one is saved.
TEST_F(CaptureControllerTest, ImageWithALineErrorIsDroppedCountedAndVideoGoesOn) {
    EXPECT_TRUE(m_pController->SetVideo(true));
    Take();
    m_pPort->Receive({0xFF, 0xD8, 0x01});
    m_pPort->Receive({0x02}, true);
    m_pPort->Receive({0x03, 0xFF, 0xD9});
    EXPECT_TRUE(DrainAll());
    EXPECT_EQ(Take(), (Log{"write 16 files 0"}));
    EXPECT_EQ(m_pController->GetLinkStatus().nDamagedImages, 1u);
    m_pPort->Receive(FRAME_B);
    EXPECT_TRUE(DrainAll());
    EXPECT_EQ(Take(), (Log{"show 6 files 0", "write 16 files 1"}));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_0.jpg"), FRAME_B);
    EXPECT_EQ(m_pController->GetLinkStatus().nDamagedImages, 1u);
    EXPECT_TRUE(m_pController->Close());
    ASSERT_TRUE(m_pController->Open(Entry(3)));
    EXPECT_EQ(m_pController->GetLinkStatus().nDamagedImages, 0u) << "a new opening counts anew";
}
