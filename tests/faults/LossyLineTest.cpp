// A lossy line: requests that never reach the camera, images whose end marker is lost, photos
// that carry a thumbnail, and a camera that floods the line. Video keeps going, every image
// that arrived whole is saved byte for byte, and the window keeps answering.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FaultFixture.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"
#include "support/TestImages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t STALL_MS = 250;

// Plays the camera on its own thread: each request byte it reads makes it send the next image,
// as the line lets it.
class CCamera {
public:
    CCamera(CPtyLine& line, const Bytes& photo, std::int32_t nLoseEndEvery,
            std::int32_t nLoseRequestEvery)
        : m_line(line),
          m_photo(photo),
          m_nLoseEndEvery(nLoseEndEvery),
          m_nLoseRequestEvery(nLoseRequestEvery),
          m_thread([this] { Run(); }) {}
    ~CCamera() { Stop(); }

    void Stop() {
        m_bStop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // After Stop: the images sent whole, in order, and when each image (whole or cut) went out.
    const std::vector<Bytes>& WholeImages() const { return m_whole; }
    const std::vector<Clock::time_point>& SendTimes() const { return m_sendTimes; }

private:
    void Run() {
        std::int32_t nRequests = 0;
        std::int32_t nImages = 0;
        while (!m_bStop.load()) {
            if (m_line.Read(1, 20ms).empty()) {
                continue;
            }
            if (++nRequests % m_nLoseRequestEvery == 0) {
                continue;
            }
            Bytes image = WithNumber(m_photo, static_cast<std::uint32_t>(++nImages));
            if (nImages % m_nLoseEndEvery == 0) {
                image.resize(image.size() - 2);
            } else {
                m_whole.push_back(image);
            }
            m_sendTimes.push_back(Clock::now());
            if (!m_line.Write(image)) {
                return;
            }
        }
    }

    CPtyLine& m_line;
    const Bytes m_photo;
    const std::int32_t m_nLoseEndEvery;
    const std::int32_t m_nLoseRequestEvery;
    std::atomic<bool> m_bStop{false};
    std::vector<Bytes> m_whole;
    std::vector<Clock::time_point> m_sendTimes;
    std::thread m_thread;  // last: it runs on everything above
};

Bytes Photo() {
    const Bytes photo = ReadTestImage("plasma_320x240.jpg");
    EXPECT_GT(photo.size(), 4u);
    return photo;
}

}  // namespace

// The end marker of every fifth image and every seventh request are lost. The stall timer
// asks again each time; a lost end and a lost request in a row make the longest wait, two
// stall intervals.
TEST_F(FaultTest, VideoRunsOnOverALineThatLosesEndsAndRequests) {
    constexpr std::int32_t IMAGES = 100;
    m_pDlg->GetController().SetStallInterval(STALL_MS);
    CCamera camera(*m_pLine, Photo(), 5, 7);
    m_host.SetVideoTick(true);
    Click(EDialogMessage::ClickedVideo);
    const bool bRanOn = PumpUntil([&] { return m_host.GetShownCount() >= IMAGES; }, 120s);
    m_host.SetVideoTick(false);
    Click(EDialogMessage::ClickedVideo);
    camera.Stop();
    PumpFor(300ms);  // what is still queued gets its chance to make a file
    ASSERT_TRUE(bRanOn) << "video stopped after " << m_host.GetShownCount() << " images";

    const std::vector<Clock::time_point>& sent = camera.SendTimes();
    Clock::duration longest{};
    for (std::size_t n = 1; n < sent.size(); ++n) {
        longest = std::max(longest, sent[n] - sent[n - 1]);
    }
    const auto longestMs = std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    // Sending an image and the window's turn add a few milliseconds (more on a busy machine);
    // a third interval would mean a stall that was not answered when it came.
    EXPECT_LT(longestMs.count(), 3 * STALL_MS) << "the longest wait between images";

    const std::vector<Bytes>& whole = camera.WholeImages();
    std::vector<std::string> expectedNames;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        expectedNames.push_back(CFrameStore::FileName(static_cast<std::int32_t>(n)));
    }
    ASSERT_EQ(SavedNames(), expectedNames);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_TRUE(FileHolds(expectedNames[n], whole[n]));
    }
    EXPECT_EQ(m_host.GetShownCount(), static_cast<std::int32_t>(whole.size()));
    EXPECT_TRUE(m_host.GetBoxes().empty());
}

// A thumbnail's own end marker inside the photo's EXIF block ends nothing.
TEST_F(FaultTest, PhotosWithAThumbnailAreSavedWholeAndShown) {
    const Bytes thumbnail = ReadTestImage("quadrants_64x48.jpg");
    std::vector<Bytes> photos;
    for (std::uint32_t n = 1; n <= 4; ++n) {
        photos.push_back(WithExifThumbnail(WithNumber(Photo(), n), thumbnail));
    }
    Bytes stream = MakeNoise(300, 1);
    for (const Bytes& photo : photos) {
        Append(stream, photo);
    }
    ASSERT_TRUE(m_pLine->Write(stream));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == 4; }, 10s));
    PumpFor(200ms);
    EXPECT_EQ(m_host.GetShownCount(), 4);
    ASSERT_EQ(SavedNames().size(), photos.size());
    for (std::size_t n = 0; n < photos.size(); ++n) {
        EXPECT_TRUE(FileHolds(CFrameStore::FileName(static_cast<std::int32_t>(n)), photos[n]));
    }
}

// A camera that sends back to back, to a window that takes a few milliseconds per picture (a
// preview to decode): bytes pile up, and the user's untick and close still come in a blink. They
// wait a drain's budget and a picture or so (tens of milliseconds, more on a busy machine); a
// drain that did not give the thread back would keep them waiting as long as the flood lasts.
TEST_F(FaultTest, UserEventsAreServedPromptlyDuringAFlood) {
    m_host.SetShowHook([](std::int32_t) { std::this_thread::sleep_for(3ms); });
    std::atomic<bool> bStop{false};
    const int nMaster = m_pLine->MasterFd();
    ASSERT_EQ(fcntl(nMaster, F_SETFL, fcntl(nMaster, F_GETFL) | O_NONBLOCK), 0);
    std::thread camera([&] {
        const Bytes photo = Photo();
        for (std::uint32_t n = 1; !bStop.load(); ++n) {
            const Bytes image = WithNumber(photo, n);
            for (std::size_t nSent = 0; nSent < image.size() && !bStop.load();) {
                pollfd fd{nMaster, POLLOUT, 0};
                if (poll(&fd, 1, 10) > 0) {
                    const ssize_t nWritten =
                        write(nMaster, image.data() + nSent, image.size() - nSent);
                    nSent += nWritten > 0 ? static_cast<std::size_t>(nWritten) : 0;
                }
            }
        }
    });
    m_host.SetVideoTick(true);
    Click(EDialogMessage::ClickedVideo);
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() >= 20; }, 30s));
    PumpFor(500ms);  // the window falls behind the line

    m_host.SetVideoTick(false);
    m_host.PostUserEvent(EDialogMessage::ClickedVideo);
    ASSERT_TRUE(PumpUntil([&] { return !m_pDlg->GetController().IsVideo(); }, 10s));
    PumpFor(300ms);
    m_host.PostUserEvent(EDialogMessage::Close);
    ASSERT_TRUE(PumpUntil([&] { return !m_pDlg->GetController().IsOpen(); }, 10s));
    bStop.store(true);
    camera.join();

    const std::vector<DeliveredUserEvent>& events = m_host.GetDeliveredUserEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const DeliveredUserEvent& event : events) {
        const auto waited = std::chrono::duration<double, std::milli>(event.waited).count();
        std::printf("event %d waited %.1f ms\n", static_cast<int>(event.message), waited);
        EXPECT_LE(waited, 500.0) << "event " << static_cast<int>(event.message);
    }
}
