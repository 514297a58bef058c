// What CnComm does alike on every platform, as one typed suite over a serial line whose far end
// the test plays as the camera: a pseudo-terminal pair on Linux, two COM ports joined back to
// back under Wine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Outcome.h"
#include "serial/CnComm.h"
#include "serial/LineRate.h"
#include "serial/ReceiveAnnouncer.h"
#include "support/OutcomeAssert.h"
#include "support/PortDrain.h"
#include "support/ProcessCpuTime.h"
#include "support/RecordingNotify.h"
#include "support/TestFrames.h"

// A line gives the port under test and plays the camera at its far end:
//   // Makes the line; skips the test (GTEST_SKIP) where there is none, fails where it breaks.
//   void SetUp();
//   SerialPortEntry Port() const;           // the port list's entry of the line
//   std::string Device() const;             // the device as the user's lines name it
//   SerialPortEntry AbsentPort() const;     // an entry whose device is not there
//   Outcome AbsentPortFailure() const;      // what opening it gives
//   static std::vector<std::uint32_t> Rates();  // rates the device runs at, the default aside
//   bool Send(const Bytes& data);           // the camera sends every byte; false on a failure
//   Bytes Receive(std::size_t nCount, std::chrono::milliseconds limit);  // what the port wrote
//   bool GoAway();                          // the camera goes away: the port's device hangs up
//   std::uint32_t LineRate() const;         // the rate the device runs at, read past the port
//   std::size_t WaitingOnLine() const;      // bytes waiting in the device, read past the port
// and says where it differs; an empty reason means the line can show the case:
//   // Why a second opener of the device is let through, and why no rate can be refused.
//   static constexpr std::string_view SECOND_OPEN_LET_THROUGH, EVERY_RATE_TAKEN;
//   static constexpr std::uint32_t REFUSED_RATE;    // else a rate the device refuses
//   static constexpr std::string_view GONE_WORDS;   // in the reader's failure when it went
//   static constexpr std::size_t BURST_BYTES;       // a burst the line carries in seconds
//   static constexpr std::chrono::milliseconds CLOSE_LIMIT;  // Close's bound, busy machine
//   static constexpr double IDLE_CPU_SECONDS;       // the process's CPU over an idle second
// Send and Receive may run on a thread of their own while the test uses the port.
template <typename Line>
class CnCommContract : public testing::Test {
protected:
    using Clock = std::chrono::steady_clock;
    // Waits end on their signal; the limit only runs out when the port has failed, so it is far
    // above what a busy machine under the sanitizers needs.
    static constexpr std::chrono::milliseconds LIMIT{10000};

    void SetUp() override { m_line.SetUp(); }

    static Bytes NumberedBytes(std::size_t nCount) {
        Bytes data(nCount);
        std::iota(data.begin(), data.end(), std::uint8_t{0});
        return data;
    }
    static Bytes RandomBytes(std::size_t nCount, std::uint32_t nSeed) {
        Bytes data(nCount);
        for (std::uint8_t& b : data) {
            nSeed = nSeed * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(nSeed >> 16);
        }
        return data;
    }
    static Clock::duration TimedClose(CnComm& port) {
        const auto start = Clock::now();
        port.Close();
        return Clock::now() - start;
    }
    // Everything queued now, with no wait.
    static std::size_t TakeAll(CnComm& port) { return TakeReceived(port, SIZE_MAX, nullptr); }

    Line m_line;
};

// Looks every millisecond until bDone holds: true then, false when the time ran out first.
inline bool WaitUntil(const std::function<bool()>& bDone, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bDone()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Until every opening thread of the port has ended, given-up ones included.
inline bool WaitForOpeningThreads(const CnComm& port, std::chrono::milliseconds limit) {
    return WaitUntil([&] { return port.GetOpeningThreadCount() == 0; }, limit);
}

// Opens the line's port with notify as its target, and has the camera send 1, 2, 3: returns
// once the reader has queued and announced them.
template <typename Line>
void OpenWithThreeBytesAnnounced(Line& line, CnComm& port, CRecordingNotify& notify) {
    const std::chrono::seconds limit(10);
    port.SetNotify(&notify);
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    ASSERT_TRUE(line.Send({1, 2, 3}));
    ASSERT_TRUE(notify.WaitForPosts(1, limit));
    ASSERT_TRUE(WaitForQueued(port, 3, limit));
}

// The camera sends b, and once the reader has queued it (nQueued bytes wait then), b + 1: true
// once both are queued, so whatever the reader posts for the read of b has been posted.
template <typename Line>
bool SendQueuedThenOneMore(Line& line, CnComm& port, std::uint8_t b, std::size_t nQueued) {
    const std::chrono::seconds limit(10);
    return line.Send({b}) && WaitForQueued(port, nQueued, limit) &&
           line.Send({static_cast<std::uint8_t>(b + 1)}) && WaitForQueued(port, nQueued + 1, limit);
}

// The camera sends without pause on a thread of its own, 4 KiB at a time. Its writes block while
// the line is full, so stopping opens the port if need be and drains it until the camera has
// let go; a camera stuck for all of that is cut off.
template <typename Line>
class CFlood {
public:
    CFlood(Line& line, CnComm& port)
        : m_line(line), m_port(port), m_thread([this] {
              const Bytes chunk(4096, 0x55);
              while (!m_bStop.load() && m_line.Send(chunk)) {
              }
              m_bDone.store(true);
          }) {}
    ~CFlood() { Stop(); }
    CFlood(const CFlood&) = delete;
    CFlood& operator=(const CFlood&) = delete;

    void Stop() {
        if (!m_thread.joinable()) {
            return;
        }
        m_bStop.store(true);
        if (!m_port.IsOpen()) {
            static_cast<void>(Succeeded(m_port.Open(m_line.Port())));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_bDone.load() && std::chrono::steady_clock::now() < deadline) {
            if (TakeReceived(m_port, SIZE_MAX, nullptr) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!m_bDone.load()) {
            ADD_FAILURE() << "the camera's writes never ended";
            m_line.GoAway();
        }
        m_thread.join();
    }

private:
    Line& m_line;
    CnComm& m_port;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bDone{false};
    std::thread m_thread;  // last: it runs on the members above
};

TYPED_TEST_SUITE_P(CnCommContract);

TYPED_TEST_P(CnCommContract, AllByteValuesPassUnchangedBothWays) {
    auto& line = this->m_line;
    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    const Bytes data = TestFixture::NumberedBytes(256);

    ASSERT_TRUE(line.Send(data));
    EXPECT_EQ(DrainPort(port, data.size(), TestFixture::LIMIT), data);

    EXPECT_TRUE(Succeeded(port.Write(data.data(), static_cast<int>(data.size()))));
    EXPECT_EQ(line.Receive(data.size(), TestFixture::LIMIT), data);
    EXPECT_TRUE(line.Receive(1, std::chrono::milliseconds(100)).empty()) << "more than was written";
}

// The receive queue grows as far as a slow window thread leaves it to, and keeps every byte.
TYPED_TEST_P(CnCommContract, ABurstArrivesWholeAndInOrderWhileDrainedSlowly) {
    auto& line = this->m_line;
    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    const Bytes data = TestFixture::RandomBytes(TypeParam::BURST_BYTES, 12345);
    std::atomic<bool> bSent{false};
    std::thread camera([&] { bSent.store(line.Send(data)); });

    // Each drain takes one slice, and only once the reader has queued several (or all that is
    // still to come), so the queue has to grow ahead of the drains.
    constexpr std::size_t SLICE = 200000;
    Bytes received;
    received.reserve(data.size());
    while (received.size() < data.size()) {
        const std::size_t nAhead = std::min(4 * SLICE, data.size() - received.size());
        if (!WaitUntil([&] { return port.GetQueuedCount() >= nAhead; }, TestFixture::LIMIT)) {
            break;
        }
        TakeReceived(port, SLICE, &received);
    }
    camera.join();
    EXPECT_TRUE(bSent.load());
    ASSERT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

// Many small writes meet many small drains, so batches run dry at every possible point while
// the reader keeps queueing.
TYPED_TEST_P(CnCommContract, SmallWritesAndDrainsInterleavedKeepEveryByteInOrder) {
    auto& line = this->m_line;
    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    const Bytes data = TestFixture::RandomBytes(512 * 1024, 99);
    std::atomic<bool> bSent{false};
    std::thread camera([&] {
        std::size_t nSent = 0;
        for (std::size_t nChunk = 1; nSent < data.size(); nChunk = nChunk % 997 + 1) {
            const std::size_t nCount = std::min(nChunk, data.size() - nSent);
            const auto from = data.begin() + static_cast<std::ptrdiff_t>(nSent);
            if (!line.Send(Bytes(from, from + static_cast<std::ptrdiff_t>(nCount)))) {
                return;
            }
            nSent += nCount;
        }
        bSent.store(true);
    });
    Bytes received;
    received.reserve(data.size());
    const auto deadline = TestFixture::Clock::now() + std::chrono::minutes(2);
    while (received.size() < data.size() && TestFixture::Clock::now() < deadline) {
        // A byte at a time, so every run ends at every possible point.
        if (TakeReceived(port, 1, &received) == 0) {
            std::this_thread::yield();
        }
    }
    camera.join();
    EXPECT_TRUE(bSent.load());
    ASSERT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
    EXPECT_TRUE(port.PeekReceived().empty());
}

TYPED_TEST_P(CnCommContract, OneNotificationStandsForTheBytesUntilTheyAreTaken) {
    using namespace std::chrono_literals;
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    port.SetNotify(&notify);
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    // An idle reader shows only as time passing: the wait ends, and fails, at the first post.
    EXPECT_FALSE(notify.WaitForPosts(1, 100ms)) << "posted without data";

    const auto sent = TestFixture::Clock::now();
    ASSERT_TRUE(line.Send({0x10, 0x11, 0x13}));
    ASSERT_TRUE(notify.WaitForPosts(1, TestFixture::LIMIT));
    EXPECT_GE(notify.Times().front(), sent) << "posted without data";
    // The reader decides on a read's post before it reads again, so once a later byte is
    // queued, the post of the read before it, if any, has been made.
    ASSERT_TRUE(SendQueuedThenOneMore(line, port, 0x14, 4));
    EXPECT_EQ(notify.Count(), 1u) << "one notification stands for the bytes not yet taken";
    EXPECT_EQ(DrainPort(port, 5, TestFixture::LIMIT).size(), 5u);
    ASSERT_TRUE(line.Send({0xFF}));
    ASSERT_TRUE(notify.WaitForPosts(2, TestFixture::LIMIT));
    for (const std::int32_t nPort : notify.Ports()) {
        EXPECT_EQ(nPort, line.Port().nPort);
    }

    // Taking the byte re-arms the post, so only the missing target keeps the next ones quiet.
    port.SetNotify(nullptr);
    const std::size_t nBefore = notify.Count();
    EXPECT_EQ(DrainPort(port, 1, TestFixture::LIMIT), Bytes{0xFF});
    ASSERT_TRUE(SendQueuedThenOneMore(line, port, 0x01, 1));
    EXPECT_EQ(notify.Count(), nBefore);
    EXPECT_EQ(DrainPort(port, 2, TestFixture::LIMIT), (Bytes{0x01, 0x02}));
}

// With an urgent pair set, an image's end is announced at once, even split across two reads,
// while a steady stream without one is announced about once per tick, and its last bytes still
// are once it stops.
TYPED_TEST_P(CnCommContract, ImageEndsAreAnnouncedAtOnceOtherBytesOncePerTick) {
    using namespace std::chrono_literals;
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    port.SetUrgentPair(0xFF, 0xD9);
    port.SetNotify(&notify);
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));

    constexpr int BYTES = 100;  // one every 5 ms, half a second on an idle machine
    const auto streamStart = TestFixture::Clock::now();
    std::thread camera([&] {
        for (int i = 0; i < BYTES; ++i) {
            if (!line.Send({0x11})) {
                return;
            }
            std::this_thread::sleep_for(5ms);
        }
    });
    // No post comes between one and the drain that follows it, so every post counted before the
    // drain has been answered.
    std::size_t nTaken = 0;
    std::size_t nAnswered = 0;
    while (nTaken < BYTES) {
        if (!notify.WaitForPosts(nAnswered + 1, TestFixture::LIMIT)) {
            break;
        }
        nAnswered = notify.Count();
        nTaken += DrainPort(port, port.GetQueuedCount(), 100ms).size();
    }
    camera.join();
    const auto streamTime = TestFixture::Clock::now() - streamStart;
    EXPECT_EQ(nTaken, static_cast<std::size_t>(BYTES)) << "bytes were left unannounced";
    // One announcement per tick the stream lasted (longer on a busy machine), the first at once
    // and the last when the stream stops; one per byte would be a hundred.
    const std::size_t nStreamPosts = notify.Count();
    EXPECT_LE(nStreamPosts, static_cast<std::size_t>(streamTime / CReceiveAnnouncer::TICK) + 2);
    EXPECT_GE(nStreamPosts, 2u);

    // An image's end split across two reads: FF comes within a tick of the last announcement
    // and is held back, and D9 follows once the reader has queued it. Held back, the pair would
    // be announced a tick after that announcement at the soonest; at once, it comes well before,
    // unless the machine kept the reader or the test from running for most of the tick, so one
    // of a few tries must show it. Each announcement is the first post after its byte was sent.
    const auto FirstPostFrom = [&](typename TestFixture::Clock::time_point from) {
        std::optional<typename TestFixture::Clock::time_point> found;
        WaitUntil(
            [&] {
                for (const auto at : notify.Times()) {
                    if (at >= from) {
                        found = at;
                        return true;
                    }
                }
                return false;
            },
            TestFixture::LIMIT);
        return found;
    };
    constexpr int TRIES = 5;
    constexpr auto EARLY = CReceiveAnnouncer::TICK - CReceiveAnnouncer::TICK / 10;
    int nEarly = 0;
    for (int i = 0; i < TRIES; ++i) {
        // The silence after the last announcement, which was posted at once.
        std::this_thread::sleep_until(notify.Times().back() + CReceiveAnnouncer::TICK);
        const auto sent = TestFixture::Clock::now();
        ASSERT_TRUE(line.Send({0x01}));  // a tick after the last announcement: at once
        const auto announced = FirstPostFrom(sent);
        ASSERT_TRUE(announced) << "a byte after a silence was never announced";
        ASSERT_EQ(DrainPort(port, 1, TestFixture::LIMIT), Bytes{0x01});
        ASSERT_TRUE(line.Send({0xFF}));
        ASSERT_TRUE(WaitForQueued(port, 1, TestFixture::LIMIT));
        const auto endSent = TestFixture::Clock::now();
        ASSERT_TRUE(line.Send({0xD9}));
        const auto endAnnounced = FirstPostFrom(endSent);
        ASSERT_TRUE(endAnnounced) << "the image's end was never announced";
        const auto delay = *endAnnounced - *announced;
        std::printf("the split end announced %.1f ms after the byte before it\n",
                    std::chrono::duration<double, std::milli>(delay).count());
        nEarly += delay < EARLY ? 1 : 0;
        ASSERT_EQ(DrainPort(port, 2, TestFixture::LIMIT), (Bytes{0xFF, 0xD9}));
    }
    EXPECT_GE(nEarly, 1) << "the image's end waited for the tick every time";
}

TYPED_TEST_P(CnCommContract, CloseIsPromptAndTheQueueSurvivesIt) {
    CRecordingNotify notify;
    CnComm port;
    ASSERT_NO_FATAL_FAILURE(OpenWithThreeBytesAnnounced(this->m_line, port, notify));

    EXPECT_LT(TestFixture::TimedClose(port), TypeParam::CLOSE_LIMIT);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(DrainPort(port, 3, TestFixture::LIMIT), (Bytes{1, 2, 3}));
    const std::uint8_t b = 'x';
    const Outcome written = port.Write(&b, 1);
    EXPECT_FALSE(written);
    EXPECT_NE(written.strLine.find("not open"), std::string::npos) << written.strLine;
}

// A device that streams without pause: Close keeps its bound every time, as the reader looks at
// its stop between two reads.
TYPED_TEST_P(CnCommContract, CloseKeepsItsBoundWhileBytesStreamIn) {
    constexpr int ROUNDS = 40;
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    port.SetNotify(&notify);
    typename TestFixture::Clock::duration worst{};
    {
        CFlood<TypeParam> flood(line, port);
        for (int i = 0; i < ROUNDS; ++i) {
            ASSERT_TRUE(Succeeded(port.Open(line.Port())));
            ASSERT_TRUE(notify.WaitForPosts(static_cast<std::size_t>(i) + 1, TestFixture::LIMIT));
            // The reader has read several times over and is at it when Close comes.
            ASSERT_TRUE(WaitForQueued(port, 16 * 1024, TestFixture::LIMIT));
            worst = std::max(worst, TestFixture::TimedClose(port));
            EXPECT_FALSE(port.IsOpen());
            TestFixture::TakeAll(port);
        }
    }
    std::printf("slowest of %d closes under a flood: %.3f ms\n", ROUNDS,
                std::chrono::duration<double, std::milli>(worst).count());
    EXPECT_LT(worst, TypeParam::CLOSE_LIMIT);
}

TYPED_TEST_P(CnCommContract, OpenDiscardsWhatWaitedOnTheLine) {
    auto& line = this->m_line;
    ASSERT_TRUE(line.Send({1, 2, 3}));
    ASSERT_TRUE(WaitUntil([&] { return line.WaitingOnLine() >= 3; }, TestFixture::LIMIT))
        << "the bytes never reached the port's device";

    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    const Bytes marker = {0xFF, 0xD8};
    ASSERT_TRUE(line.Send(marker));
    EXPECT_EQ(DrainPort(port, marker.size(), TestFixture::LIMIT), marker);
}

// A camera that goes away (switched off, a dropped Bluetooth link, a pulled adapter) reaches the
// window once, after the bytes received before it, and leaves the process idle until the port
// is closed.
TYPED_TEST_P(CnCommContract, AVanishedCameraIsReportedOnceAfterItsBytesAndLeavesTheProcessIdle) {
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    ASSERT_NO_FATAL_FAILURE(OpenWithThreeBytesAnnounced(line, port, notify));
    ASSERT_TRUE(line.Send({4}));
    // A far end that goes discards what the port's device has not read yet.
    ASSERT_TRUE(WaitForQueued(port, 4, TestFixture::LIMIT));
    ASSERT_TRUE(line.GoAway());
    // Not re-armed since the first: only the failure's own post can come.
    ASSERT_TRUE(notify.WaitForPosts(2, TestFixture::LIMIT)) << "the loss was not announced";
    EXPECT_TRUE(Succeeded(port.TakeReaderFailure())) << "bytes come first";
    EXPECT_EQ(DrainPort(port, 4, TestFixture::LIMIT), (Bytes{1, 2, 3, 4}));
    const std::string strFailure = port.TakeReaderFailure().strLine;
    EXPECT_NE(strFailure.find(TypeParam::GONE_WORDS), std::string::npos) << strFailure;
    EXPECT_TRUE(Succeeded(port.TakeReaderFailure())) << "told once";

    // The drain re-armed the post. A reader that keeps still shows only as time passing: for a
    // second, the wait ends, and fails, at a second post, and the CPU spent tells a spin.
    const std::size_t nPosts = notify.Count();
    const double dStart = ProcessCpuSeconds();
    EXPECT_FALSE(notify.WaitForPosts(nPosts + 1, std::chrono::seconds(1))) << "told once";
    const double dCpu = ProcessCpuSeconds() - dStart;
    std::printf("CPU time during 1 s after the loss: %.3f ms\n", dCpu * 1000.0);
    EXPECT_LT(dCpu, TypeParam::IDLE_CPU_SECONDS) << "the reader spins on the vanished device";
    EXPECT_TRUE(port.IsOpen());
    EXPECT_LT(TestFixture::TimedClose(port), TypeParam::CLOSE_LIMIT);
    EXPECT_FALSE(port.IsOpen());
}

// PeekReceived serves a batch taken out of the queue; bytes queued behind it, a close and a
// reopen all come after the rest of the batch, nothing lost or repeated.
TYPED_TEST_P(CnCommContract, OrderHoldsAcrossATakenBatchACloseAndAReopen) {
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    port.SetNotify(&notify);
    const Bytes sent = TestFixture::RandomBytes(300, 7);
    const auto Part = [&](std::ptrdiff_t nFrom, std::ptrdiff_t nTo) {
        return Bytes(sent.begin() + nFrom, sent.begin() + nTo);
    };

    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    ASSERT_TRUE(line.Send(Part(0, 100)));
    ASSERT_TRUE(notify.WaitForPosts(1, TestFixture::LIMIT));
    ASSERT_TRUE(WaitForQueued(port, 100, TestFixture::LIMIT));
    Bytes received = DrainPort(port, 10, TestFixture::LIMIT);  // 90 stay taken
    ASSERT_TRUE(line.Send(Part(100, 200)));
    ASSERT_TRUE(notify.WaitForPosts(2, TestFixture::LIMIT));
    ASSERT_TRUE(WaitForQueued(port, 190, TestFixture::LIMIT));  // the open discards nothing
    port.Close();
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    ASSERT_TRUE(line.Send(Part(200, 300)));
    ASSERT_TRUE(notify.WaitForPosts(3, TestFixture::LIMIT));

    const Bytes rest = DrainPort(port, 290, TestFixture::LIMIT);
    received.insert(received.end(), rest.begin(), rest.end());
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(port.PeekReceived().empty());
}

// An entry without a device (Windows lists "COMA1" as the system gives it) and one whose device
// is not there are refused with the user's line, naming the port as the list shows it, and
// leave a port that writes nothing.
TYPED_TEST_P(CnCommContract, RefusedEntriesLeaveThePortClosed) {
    auto& line = this->m_line;
    const struct {
        SerialPortEntry port;
        Outcome expected;
    } cases[] = {
        {{0, "COMA1", "", "COMA1"}, Outcome::Failed("COMA1: no such serial port")},
        {line.AbsentPort(), line.AbsentPortFailure()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.strText);
        CnComm port;
        const Outcome opened = port.Open(c.port);
        EXPECT_FALSE(opened);
        EXPECT_EQ(opened.strLine, c.expected.strLine);
        EXPECT_EQ(opened.nSystemCode, c.expected.nSystemCode);
        EXPECT_FALSE(port.IsOpen());
        const std::uint8_t b = 0x10;
        EXPECT_FALSE(port.Write(&b, 1));
    }
    CnComm port;
    EXPECT_TRUE(Succeeded(port.Open(line.Port())));
    EXPECT_TRUE(Succeeded(port.Open(line.Port()))) << "reopening an open port closes it first";
    EXPECT_TRUE(port.IsOpen());
}

// Another program on the line would take the camera's bytes.
TYPED_TEST_P(CnCommContract, ASecondOpenerIsRefusedUntilTheFirstCloses) {
    if (!TypeParam::SECOND_OPEN_LET_THROUGH.empty()) {
        GTEST_SKIP() << TypeParam::SECOND_OPEN_LET_THROUGH;
    }
    auto& line = this->m_line;
    CnComm first;
    ASSERT_TRUE(Succeeded(first.Open(line.Port())));
    CnComm second;
    EXPECT_FALSE(Succeeded(second.Open(line.Port())));
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_TRUE(Succeeded(second.Open(line.Port())));
}

// Opening off the window thread: the end is announced, and FinishOpen starts the reader; a
// number with no device fails, announced alike, and closes the open port first.
TYPED_TEST_P(CnCommContract, BeginOpenAnnouncesItsEndAndFinishOpenStartsTheReader) {
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    port.SetNotify(&notify);
    port.BeginOpen(line.Port());
    EXPECT_TRUE(port.IsOpening());
    ASSERT_TRUE(notify.WaitForOpened(1, TestFixture::LIMIT));
    const OpenStep opened = port.FinishOpen();
    ASSERT_EQ(opened.step, EOpenStep::Opened) << opened.why.strLine;
    EXPECT_FALSE(port.IsOpening());
    EXPECT_TRUE(port.IsOpen());
    ASSERT_TRUE(line.Send({1, 2, 3}));
    EXPECT_EQ(DrainPort(port, 3, TestFixture::LIMIT), (Bytes{1, 2, 3}));

    port.BeginOpen(line.AbsentPort());
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(notify.WaitForOpened(2, TestFixture::LIMIT));
    const OpenStep failed = port.FinishOpen();
    EXPECT_EQ(failed.step, EOpenStep::Failed);
    EXPECT_EQ(failed.why.strLine, line.AbsentPortFailure().strLine);
    EXPECT_EQ(failed.why.nSystemCode, line.AbsentPortFailure().nSystemCode);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.IsOpening());
}

// Given up at any moment of its run, an opening leaves the device free and nothing for
// FinishOpen: whatever it opened late is closed again.
TYPED_TEST_P(CnCommContract, GivingUpAnOpeningLeavesNothingOpen) {
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    port.SetNotify(&notify);
    for (int nRound = 0; nRound < 20; ++nRound) {
        CRecordingNotify notify;
        port.SetNotify(&notify);
        port.BeginOpen(line.Port());
        // Even rounds give up while the opening's thread runs, which then closes what it opens;
        // odd ones once it has opened the line, which waits for FinishOpen.
        if (nRound % 2 == 1) {
            ASSERT_TRUE(notify.WaitForOpened(1, TestFixture::LIMIT));
        }
        port.Close();  // a given-up opening announces nothing from here on
        port.SetNotify(nullptr);
        EXPECT_FALSE(port.IsOpening());
        EXPECT_FALSE(port.IsOpen());
    }
    ASSERT_TRUE(WaitForOpeningThreads(port, TestFixture::LIMIT)) << "an opening never ended";
    EXPECT_EQ(port.FinishOpen().step, EOpenStep::Waiting);
    EXPECT_FALSE(port.IsOpen());

    CnComm other;
    EXPECT_TRUE(Succeeded(other.Open(line.Port())));
    other.Close();
    // The port opens off the window thread again, and its reader is the only one on the line.
    CRecordingNotify fresh;
    port.SetNotify(&fresh);
    port.BeginOpen(line.Port());
    ASSERT_TRUE(fresh.WaitForOpened(1, TestFixture::LIMIT));
    const OpenStep opened = port.FinishOpen();
    ASSERT_EQ(opened.step, EOpenStep::Opened) << opened.why.strLine;
    const Bytes marker = {0xFF, 0xD8};
    ASSERT_TRUE(line.Send(marker));
    EXPECT_EQ(DrainPort(port, marker.size(), TestFixture::LIMIT), marker);
}

// The rate is the device's own, as read past the port, in both directions; the bytes still pass.
TYPED_TEST_P(CnCommContract, TheLineRunsAtTheChosenRate) {
    auto& line = this->m_line;
    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(line.Port())));
    EXPECT_EQ(line.LineRate(), LineRate::DEFAULT) << "until a rate is chosen";
    port.Close();
    for (const std::uint32_t nRate : TypeParam::Rates()) {
        SCOPED_TRACE(nRate);
        port.SetLineRate(nRate);
        ASSERT_TRUE(Succeeded(port.Open(line.Port())));
        EXPECT_EQ(line.LineRate(), nRate);
        const Bytes request = {0x11, 0x13, 0x00};
        ASSERT_TRUE(Succeeded(port.Write(request.data(), static_cast<int>(request.size()))));
        EXPECT_EQ(line.Receive(request.size(), TestFixture::LIMIT), request);
        const Bytes image = {0xFF, 0xD8, 0x11, 0x13, 0x00, 0xFF, 0xD9};
        ASSERT_TRUE(line.Send(image));
        EXPECT_EQ(DrainPort(port, image.size(), TestFixture::LIMIT), image);
        port.Close();
    }
}

TYPED_TEST_P(CnCommContract, AnOpeningOffTheWindowThreadTakesTheRateOfItsStart) {
    auto& line = this->m_line;
    CRecordingNotify notify;
    CnComm port;
    port.SetNotify(&notify);
    port.SetLineRate(230400);
    port.BeginOpen(line.Port());
    port.SetLineRate(9600);  // for the next opening
    ASSERT_TRUE(notify.WaitForOpened(1, TestFixture::LIMIT));
    const OpenStep opened = port.FinishOpen();
    ASSERT_EQ(opened.step, EOpenStep::Opened) << opened.why.strLine;
    EXPECT_EQ(line.LineRate(), 230400u);
}

TYPED_TEST_P(CnCommContract, ARateTheDeviceRefusesLeavesThePortClosedAndSaysWhy) {
    if (!TypeParam::EVERY_RATE_TAKEN.empty()) {
        GTEST_SKIP() << TypeParam::EVERY_RATE_TAKEN;
    }
    auto& line = this->m_line;
    const std::uint32_t nBefore = line.LineRate();
    CnComm port;
    port.SetLineRate(TypeParam::REFUSED_RATE);
    const Outcome opened = port.Open(line.Port());
    EXPECT_FALSE(opened);
    EXPECT_FALSE(port.IsOpen());
    const std::string& strWhy = opened.strLine;
    const std::string strExpected = line.Device() + ": the device refused " +
                                    std::to_string(TypeParam::REFUSED_RATE) + " baud: ";
    EXPECT_EQ(strWhy.rfind(strExpected, 0), 0u) << strWhy;
    EXPECT_GT(strWhy.size(), strExpected.size()) << "the device's reason is missing";
    EXPECT_EQ(line.LineRate(), nBefore) << "the line is left as it was";
    port.SetLineRate(LineRate::DEFAULT);
    EXPECT_TRUE(Succeeded(port.Open(line.Port())));
}

REGISTER_TYPED_TEST_SUITE_P(CnCommContract, AllByteValuesPassUnchangedBothWays,
                            ABurstArrivesWholeAndInOrderWhileDrainedSlowly,
                            SmallWritesAndDrainsInterleavedKeepEveryByteInOrder,
                            OneNotificationStandsForTheBytesUntilTheyAreTaken,
                            ImageEndsAreAnnouncedAtOnceOtherBytesOncePerTick,
                            CloseIsPromptAndTheQueueSurvivesIt,
                            CloseKeepsItsBoundWhileBytesStreamIn, OpenDiscardsWhatWaitedOnTheLine,
                            AVanishedCameraIsReportedOnceAfterItsBytesAndLeavesTheProcessIdle,
                            OrderHoldsAcrossATakenBatchACloseAndAReopen,
                            RefusedEntriesLeaveThePortClosed,
                            ASecondOpenerIsRefusedUntilTheFirstCloses,
                            BeginOpenAnnouncesItsEndAndFinishOpenStartsTheReader,
                            GivingUpAnOpeningLeavesNothingOpen, TheLineRunsAtTheChosenRate,
                            AnOpeningOffTheWindowThreadTakesTheRateOfItsStart,
                            ARateTheDeviceRefusesLeavesThePortClosedAndSaysWhy);
