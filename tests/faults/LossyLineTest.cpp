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
#include <functional>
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
    // latency(n): how long the camera takes to capture its n-th image (from 1) before sending.
    // midImagePause: how long the link stops halfway through every image.
    CCamera(CPtyLine& line, const Bytes& photo, std::int32_t nLoseEndEvery,
            std::int32_t nLoseRequestEvery,
            std::function<Clock::duration(std::int32_t)> latency = nullptr,
            Clock::duration midImagePause = {})
        : m_line(line),
          m_photo(photo),
          m_nLoseEndEvery(nLoseEndEvery),
          m_nLoseRequestEvery(nLoseRequestEvery),
          m_latency(std::move(latency)),
          m_midImagePause(midImagePause),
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
    // After Stop: when each request arrived, lost ones included.
    const std::vector<Clock::time_point>& RequestTimes() const { return m_requestTimes; }

private:
    void Run() {
        std::int32_t nRequests = 0;
        std::int32_t nImages = 0;
        while (!m_bStop.load()) {
            const Bytes request = m_line.Read(1, 20ms);
            if (request.empty()) {
                continue;
            }
            m_requestTimes.push_back(Clock::now());
            if (++nRequests % m_nLoseRequestEvery == 0) {
                continue;
            }
            Bytes image = WithNumber(m_photo, static_cast<std::uint32_t>(++nImages));
            if (m_latency) {
                std::this_thread::sleep_for(m_latency(nImages));
                ReadRequestsMeanwhile();
            }
            if (nImages % m_nLoseEndEvery == 0) {
                image.resize(image.size() - 2);
            } else {
                m_whole.push_back(image);
            }
            m_sendTimes.push_back(Clock::now());
            if (!Send(image)) {
                return;
            }
        }
    }

    bool Send(const Bytes& image) {
        if (m_midImagePause == Clock::duration{}) {
            return m_line.Write(image);
        }
        const auto half = image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2);
        if (!m_line.Write(Bytes(image.begin(), half))) {
            return false;
        }
        std::this_thread::sleep_for(m_midImagePause);
        ReadRequestsMeanwhile();
        return m_line.Write(Bytes(half, image.end()));
    }

    // Requests that came while the camera was capturing count as received then.
    void ReadRequestsMeanwhile() {
        for (Bytes request = m_line.Read(1, 5ms); !request.empty(); request = m_line.Read(1, 0ms)) {
            m_requestTimes.push_back(Clock::now());
        }
    }

    CPtyLine& m_line;
    const Bytes m_photo;
    const std::int32_t m_nLoseEndEvery;
    const std::int32_t m_nLoseRequestEvery;
    const std::function<Clock::duration(std::int32_t)> m_latency;
    const Clock::duration m_midImagePause;
    std::atomic<bool> m_bStop{false};
    std::vector<Clock::time_point> m_requestTimes;
    std::vector<Bytes> m_whole;
    std::vector<Clock::time_point> m_sendTimes;
    std::thread m_thread;  // last: it runs on everything above
};

Bytes Photo() {
    const Bytes photo = ReadTestImage("plasma_320x240.jpg");
    EXPECT_GT(photo.size(), 4u);
    return photo;
}

// Every 10th of the losses: how long after it, less the camera's own time, the first of next
// came (the line was quiet for nothing meanwhile), in milliseconds, shortest first.
std::vector<double> QuietAfterEveryTenth(const std::vector<Clock::time_point>& losses,
                                         const std::vector<Clock::time_point>& next,
                                         Clock::duration cameraTime = {}) {
    std::vector<double> quiet;
    for (std::size_t n = 9; n < losses.size(); n += 10) {
        const auto after = std::upper_bound(next.begin(), next.end(), losses[n]);
        if (after != next.end()) {
            quiet.push_back(
                std::chrono::duration<double, std::milli>(*after - losses[n] - cameraTime).count());
        }
    }
    std::sort(quiet.begin(), quiet.end());
    return quiet;
}

// Video over a camera of this file.
class LossyLineTest : public FaultTest {
protected:
    // Video until nImages are shown (two minutes at the most), then unticked and the camera
    // stopped; what is still queued gets its chance to make a file.
    ::testing::AssertionResult RunVideo(CCamera& camera, std::int32_t nImages) {
        m_host.SetVideoTick(true);
        Click(EDialogMessage::ClickedVideo);
        const bool bRanOn = PumpUntil([&] { return m_host.GetShownCount() >= nImages; }, 120s);
        m_host.SetVideoTick(false);
        Click(EDialogMessage::ClickedVideo);
        camera.Stop();
        PumpFor(300ms);
        if (bRanOn) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "video stopped after " << m_host.GetShownCount() << " images";
    }

    // The files are the images that came whole, in order, byte for byte, and nothing else.
    void ExpectSavedAsSentWhole(const std::vector<Bytes>& whole) {
        std::vector<std::string> expectedNames;
        for (std::size_t n = 0; n < whole.size(); ++n) {
            expectedNames.push_back(CFrameStore::FileName(static_cast<std::int32_t>(n)));
        }
        ASSERT_EQ(SavedNames(), expectedNames);
        for (std::size_t n = 0; n < whole.size(); ++n) {
            EXPECT_TRUE(FileHolds(expectedNames[n], whole[n]));
        }
    }
};

}  // namespace

// The end marker of every fifth image and every seventh request are lost. The stall timer
// asks again each time; a lost end and a lost request in a row make the longest wait, two
// stall intervals.
TEST_F(LossyLineTest, VideoRunsOnOverALineThatLosesEndsAndRequests) {
    constexpr std::int32_t IMAGES = 100;
    m_pController->SetStallInterval(STALL_MS);
    CCamera camera(*m_pLine, Photo(), 5, 7);
    ASSERT_TRUE(RunVideo(camera, IMAGES));

    const std::vector<Clock::time_point>& sent = camera.SendTimes();
    Clock::duration longest{};
    for (std::size_t n = 1; n < sent.size(); ++n) {
        longest = std::max(longest, sent[n] - sent[n - 1]);
    }
    const auto longestMs = std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    // Sending an image and the window's turn add a few milliseconds (more on a busy machine);
    // a third interval would mean a stall that was not answered when it came.
    EXPECT_LT(longestMs.count(), 3 * STALL_MS) << "the longest wait between images";

    ExpectSavedAsSentWhole(camera.WholeImages());
    EXPECT_EQ(m_host.GetShownCount(), static_cast<std::int32_t>(camera.WholeImages().size()));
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
    ASSERT_TRUE(PumpUntil([&] { return !m_pController->IsVideo(); }, 10s));
    PumpFor(300ms);
    m_host.PostUserEvent(EDialogMessage::Close);
    ASSERT_TRUE(PumpUntil([&] { return !m_pController->IsOpen(); }, 10s));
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

// With the interval the controller learns, a camera that takes 150 ms per capture on a line that
// loses 1 in 10 requests: each loss costs a short silence, not the 2 s video waited before it
// knew the camera's pace; and still every image is saved whole.
TEST_F(LossyLineTest, ALostRequestCostsAShortSilenceOnceTheCamerasPaceIsKnown) {
    constexpr std::int32_t IMAGES = 40;
    CCamera camera(*m_pLine, Photo(), 1000, 10, [](std::int32_t) { return 150ms; });
    ASSERT_TRUE(RunVideo(camera, IMAGES));

    // Every 10th request was lost: from it to the next image the camera started, less the
    // camera's own 150 ms, the line was quiet for nothing.
    const std::vector<double> quiet =
        QuietAfterEveryTenth(camera.RequestTimes(), camera.SendTimes(), 150ms);
    ASSERT_FALSE(quiet.empty());
    std::printf("quiet after a lost request: median %.0f ms, longest %.0f ms (%zu losses)\n",
                quiet[quiet.size() / 2], quiet.back(), quiet.size());
    // The learned limit is three answers' time, at least 0.3 s; before, it was 2 s. Half of
    // that leaves a busy machine room.
    EXPECT_LT(quiet[quiet.size() / 2], 1000.0);

    ExpectSavedAsSentWhole(camera.WholeImages());
}

// Every 10th image loses its end: once the line's pace inside images is known, the silence after
// a lost end costs a fraction of the 2 s it did before, and every image that came whole is saved.
TEST_F(LossyLineTest, ALostEndCostsAShortSilenceOnceTheLinksPaceIsKnown) {
    constexpr std::int32_t IMAGES = 40;
    CCamera camera(*m_pLine, Photo(), 10, 1000);
    ASSERT_TRUE(RunVideo(camera, IMAGES));

    // The pseudo-terminal carries an image at once: from the cut image going out to the next
    // request, the line was quiet for nothing.
    const std::vector<double> quiet =
        QuietAfterEveryTenth(camera.SendTimes(), camera.RequestTimes());
    ASSERT_FALSE(quiet.empty());
    std::printf("quiet after a lost end: median %.0f ms, longest %.0f ms (%zu losses)\n",
                quiet[quiet.size() / 2], quiet.back(), quiet.size());
    // The learned limit is at least 0.3 s; before, it was 2 s. Half of that leaves a busy machine
    // room.
    EXPECT_LT(quiet[quiet.size() / 2], 1000.0);

    ExpectSavedAsSentWhole(camera.WholeImages());
}

// A link that stops for 0.4 s in the middle of every image: that is its pace, learned from the
// first images (whose limit is the full 2 s), so no image is ever asked again while it comes.
TEST_F(LossyLineTest, ALinkThatPausesMidImageIsNotAskedAgain) {
    constexpr std::int32_t IMAGES = 10;
    CCamera camera(*m_pLine, Photo(), 1000, 1000, nullptr, 400ms);
    ASSERT_TRUE(RunVideo(camera, IMAGES));
    const std::size_t nSent = camera.SendTimes().size();
    const std::size_t nAsked = camera.RequestTimes().size();
    std::printf("%zu images sent, %zu requests\n", nSent, nAsked);
    EXPECT_LE(nAsked, nSent + 1) << "asked again while an image came";
    ExpectSavedAsSentWhole(camera.WholeImages());
}

// A camera that is slow to capture (its pace changing from 50 ms to a second) is asked again
// only at the change: for two images, twice each at the most (the wait doubles each time, and
// the second image's answer teaches the new pace); after that, never while it prepares one.
TEST_F(LossyLineTest, ASlowCameraIsNotAskedTwiceWhileItCaptures) {
    constexpr std::int32_t IMAGES = 12;
    CCamera camera(*m_pLine, Photo(), 1000, 1000,
                   [](std::int32_t n) { return n <= 5 ? Clock::duration(50ms) : 1000ms; });
    ASSERT_TRUE(RunVideo(camera, IMAGES));

    // One request per image sent, and at most four more: the stalls at the change of pace.
    const std::size_t nSent = camera.SendTimes().size();
    const std::size_t nAsked = camera.RequestTimes().size();
    std::printf("%zu images sent, %zu requests\n", nSent, nAsked);
    EXPECT_LE(nAsked, nSent + 4) << "asked again while the camera captured";
    EXPECT_TRUE(m_host.GetBoxes().empty());
}
