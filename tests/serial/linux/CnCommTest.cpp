// CnComm on real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "PtyFixture.h"
#include "serial/CnComm.h"
#include "serial/ReceiveAnnouncer.h"
#include "support/OutcomeAssert.h"
#include "support/PortDrain.h"
#include "support/ProcessCpuTime.h"
#include "support/RecordingNotify.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> AllByteValues() {
    std::vector<std::uint8_t> data(256);
    std::iota(data.begin(), data.end(), 0);
    return data;
}

}  // namespace

TEST_F(PtyTest, OpenSetsRawLineAndCloseRestoresIt) {
    termios before{};
    ASSERT_EQ(tcgetattr(m_nSlave, &before), 0);
    // The line starts cooked in every way the port must undo; the test's terminal comes raw.
    before.c_cflag |= CRTSCTS;
    before.c_iflag |= IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK;
    before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    before.c_oflag |= OPOST;
    before.c_cc[VMIN] = 0;
    before.c_cc[VTIME] = 5;
    cfsetispeed(&before, B9600);
    cfsetospeed(&before, B9600);
    ASSERT_EQ(tcsetattr(m_nSlave, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(m_nSlave, &before), 0);
    // The pty keeps CRTSCTS (it forces only CS8, CREAD and no parity), so it can be checked.
    ASSERT_NE(before.c_cflag & CRTSCTS, 0u);

    CnComm port(*m_pList);
    ASSERT_TRUE(port.Open(1));
    termios t{};
    ASSERT_EQ(tcgetattr(m_nSlave, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    port.Close();
    termios after{};
    ASSERT_EQ(tcgetattr(m_nSlave, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
}

TEST_F(PtyTest, AllByteValuesPassUnchangedBothWays) {
    CnComm port(*m_pList);
    ASSERT_TRUE(port.Open(1));
    const std::vector<std::uint8_t> data = AllByteValues();

    WriteMaster(data);
    EXPECT_EQ(DrainPort(port, data.size(), 2000ms), data);

    EXPECT_EQ(port.Write(data.data(), static_cast<int>(data.size())), 256);
    EXPECT_EQ(ReadMaster(data.size(), 2000ms), data);
    EXPECT_TRUE(ReadMaster(1, 100ms).empty()) << "more than was written";
}

TEST_F(PtyTest, BurstArrivesCompleteAndInOrderWhileDrainedSlowly) {
    CnComm port(*m_pList);
    ASSERT_TRUE(port.Open(1));
    constexpr std::size_t SIZE = 10 * 1024 * 1024;
    std::vector<std::uint8_t> data(SIZE);
    std::uint32_t nState = 12345;
    for (std::uint8_t& b : data) {
        nState = nState * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(nState >> 16);
    }
    std::thread writer([&] { WriteMaster(data); });

    std::vector<std::uint8_t> received;
    received.reserve(SIZE);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::uint8_t b = 0;
    while (received.size() < SIZE && std::chrono::steady_clock::now() < deadline) {
        // Slow consumer: a short drain, then a pause, so the queue has to grow.
        for (int i = 0; i < 200000 && port.ReadByte(&b) == 1; ++i) {
            received.push_back(b);
        }
        std::this_thread::sleep_for(2ms);
    }
    writer.join();
    ASSERT_EQ(received.size(), SIZE);
    EXPECT_TRUE(received == data);
}

TEST_F(PtyTest, OneNotificationStandsForTheBytesUntilTheyAreTaken) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    port.SetNotify(&notify);
    ASSERT_TRUE(port.Open(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(notify.Ports().empty()) << "posted without data";

    WriteMaster({0x10, 0x11, 0x13});
    ASSERT_TRUE(notify.WaitForPosts(1, 2000ms));
    WriteMaster({0x14});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(notify.Ports().size(), 1u) << "one notification stands for the bytes not yet taken";
    EXPECT_EQ(DrainPort(port, 4, 1000ms).size(), 4u);
    WriteMaster({0xFF});
    ASSERT_TRUE(notify.WaitForPosts(2, 2000ms));
    for (const std::int32_t nPort : notify.Ports()) {
        EXPECT_EQ(nPort, 1);
    }

    port.SetNotify(nullptr);
    const std::size_t nBefore = notify.Ports().size();
    WriteMaster({0x01});
    EXPECT_EQ(DrainPort(port, 1, 1000ms).size(), 1u);
    EXPECT_EQ(notify.Ports().size(), nBefore);
}

TEST_F(PtyTest, CloseIsPromptAndQueueSurvivesIt) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    ASSERT_NO_FATAL_FAILURE(OpenWithThreeBytesAnnounced(port, notify));

    const auto start = std::chrono::steady_clock::now();
    port.Close();
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("Close took %.3f ms\n", elapsed.count());
    EXPECT_LT(elapsed.count(), 1000.0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(DrainPort(port, 3, 100ms), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(port.Write(reinterpret_cast<const std::uint8_t*>("x"), 1), 0);
}

// A device that streams without pause: Close keeps the bound of its contract every time.
TEST_F(PtyTest, CloseKeepsItsBoundWhileTheDeviceStreamsFlatOut) {
    constexpr int ROUNDS = 40;
    // A close takes a few milliseconds; this is far above that even on a loaded machine.
    constexpr double CLOSE_BOUND_MS = 500;
    CRecordingNotify notify;
    CnComm port(*m_pList);
    port.SetNotify(&notify);
    const int nMaster = m_line.MasterFd();
    ASSERT_EQ(fcntl(nMaster, F_SETFL, fcntl(nMaster, F_GETFL) | O_NONBLOCK), 0);
    std::atomic<bool> bStop{false};
    std::thread flood([&] {
        const std::vector<std::uint8_t> chunk(4096, 0x55);
        while (!bStop.load()) {
            pollfd fd{nMaster, POLLOUT, 0};
            if (poll(&fd, 1, 10) > 0) {
                (void)!write(nMaster, chunk.data(), chunk.size());
            }
        }
    });
    double dWorstMs = 0;
    for (int i = 0; i < ROUNDS; ++i) {
        ASSERT_TRUE(port.Open(1));
        ASSERT_TRUE(notify.WaitForPosts(static_cast<std::size_t>(i) + 1, 2000ms));
        std::this_thread::sleep_for(10ms);
        const auto start = std::chrono::steady_clock::now();
        port.Close();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        dWorstMs = std::max(dWorstMs, std::chrono::duration<double, std::milli>(elapsed).count());
        std::uint8_t b = 0;
        while (port.ReadByte(&b) == 1) {
        }
    }
    bStop.store(true);
    flood.join();
    std::printf("slowest of %d closes under a flood: %.3f ms\n", ROUNDS, dWorstMs);
    EXPECT_LT(dWorstMs, CLOSE_BOUND_MS);
}

// poll() refuses more descriptors than the process may have open, which makes the reader's
// wait fail: the failure reaches the window after the bytes received before it, once.
TEST_F(PtyTest, FailedWaitIsReportedAfterTheBytesBeforeIt) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    ASSERT_NO_FATAL_FAILURE(OpenWithThreeBytesAnnounced(port, notify));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    WriteMaster({4});  // wakes the reader; its next poll() fails
    const bool bPosted = notify.WaitForPosts(2, 2000ms);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(bPosted);

    EXPECT_TRUE(port.TakeReaderFailure()) << "bytes come first";
    EXPECT_EQ(port.GetQueuedCount(), 4u);
    EXPECT_EQ(DrainPort(port, 4, 100ms), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(port.TakeReaderFailure().strLine, "poll: Invalid argument");
    EXPECT_TRUE(port.TakeReaderFailure());
    EXPECT_TRUE(port.IsOpen());
    port.Close();
}

// With an urgent pair set, an image's end is announced at once, even split across two reads,
// while a steady stream without one is announced about once per tick, and its last bytes still
// are once it stops.
TEST_F(PtyTest, ImageEndsAreAnnouncedAtOnceOtherBytesOncePerTick) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    port.SetUrgentPair(0xFF, 0xD9);
    port.SetNotify(&notify);
    ASSERT_TRUE(port.Open(1));

    constexpr int BYTES = 100;  // one every 5 ms, half a second on an idle machine
    const auto streamStart = std::chrono::steady_clock::now();
    std::thread camera([&] {
        for (int i = 0; i < BYTES; ++i) {
            WriteMaster({0x11});
            std::this_thread::sleep_for(5ms);
        }
    });
    std::size_t nTaken = 0;
    while (nTaken < BYTES) {
        const std::size_t nSeen = notify.Times().size();
        if (!notify.WaitForPosts(nSeen + 1, 1000ms)) {
            break;
        }
        nTaken += DrainPort(port, port.GetQueuedCount(), 100ms).size();
    }
    camera.join();
    const auto streamTime = std::chrono::steady_clock::now() - streamStart;
    EXPECT_EQ(nTaken, static_cast<std::size_t>(BYTES)) << "bytes were left unannounced";
    // One announcement per tick the stream lasted (longer on a busy machine), the first at once
    // and the last when the stream stops; one per byte would be a hundred.
    const std::size_t nStreamPosts = notify.Times().size();
    EXPECT_LE(nStreamPosts, static_cast<std::size_t>(streamTime / CReceiveAnnouncer::TICK) + 2);
    EXPECT_GE(nStreamPosts, 2u);

    std::this_thread::sleep_for(CReceiveAnnouncer::TICK);
    WriteMaster({0x01});  // a tick after the last announcement: at once
    ASSERT_TRUE(notify.WaitForPosts(nStreamPosts + 1, 1000ms));
    DrainPort(port, 1, 100ms);
    WriteMaster({0xFF});  // held back
    std::this_thread::sleep_for(10ms);
    const auto endWritten = std::chrono::steady_clock::now();
    WriteMaster({0xD9});
    ASSERT_TRUE(notify.WaitForPosts(nStreamPosts + 2, 1000ms));
    const auto announced = notify.Times()[nStreamPosts + 1];
    const auto delay = std::chrono::duration<double, std::milli>(announced - endWritten).count();
    std::printf("split end marker announced %.2f ms after its second byte\n", delay);
    // At once takes well under a millisecond; held back, it would wait for the tick, about 90 ms
    // from here.
    EXPECT_LT(delay, 0.6 * static_cast<double>(CReceiveAnnouncer::TICK.count()));
}

// A hang-up (a Bluetooth link that dropped, a pulled adapter) reaches the window once, after the
// bytes received before it, and leaves the process idle until the port is closed.
TEST_F(PtyTest, HangUpIsReportedOnceAfterItsBytesAndLeavesTheProcessIdle) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    ASSERT_NO_FATAL_FAILURE(OpenWithThreeBytesAnnounced(port, notify));
    WriteMaster({4});
    // A terminal's master that closes discards what its slave has not read yet.
    for (int i = 0; i < 200 && port.GetQueuedCount() < 4; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    CloseMaster();
    // Not re-armed since the first: only the failure's own post can come.
    ASSERT_TRUE(notify.WaitForPosts(2, 2000ms));
    EXPECT_TRUE(port.TakeReaderFailure()) << "bytes come first";
    EXPECT_EQ(DrainPort(port, 4, 100ms), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    const std::string strFailure = port.TakeReaderFailure().strLine;
    EXPECT_NE(strFailure.find("hung up"), std::string::npos) << strFailure;
    EXPECT_TRUE(port.TakeReaderFailure());

    const std::size_t nPosts = notify.Times().size();
    const double dStart = ProcessCpuSeconds();
    std::this_thread::sleep_for(1s);
    const double dCpuMs = (ProcessCpuSeconds() - dStart) * 1000.0;
    std::printf("CPU time during 1 s after hang-up: %.3f ms\n", dCpuMs);
    EXPECT_LT(dCpuMs, 50.0);
    EXPECT_EQ(notify.Times().size(), nPosts) << "told once";
    EXPECT_TRUE(port.IsOpen());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(PtyTest, SecondOpenerIsRefused) {
    CnComm first(*m_pList);
    ASSERT_TRUE(first.Open(1));
    CnComm second(*m_pList);
    EXPECT_FALSE(second.Open(1));
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_TRUE(second.Open(1));
}

// Opening off the window thread: the end is announced, and FinishOpen starts the reader.
TEST_F(PtyTest, BeginOpenAnnouncesItsEndAndFinishOpenStartsTheReader) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    port.SetNotify(&notify);
    port.BeginOpen(1);
    EXPECT_TRUE(port.IsOpening());
    ASSERT_TRUE(notify.WaitForOpened(1, 2000ms));
    ASSERT_EQ(port.FinishOpen(), EOpenStep::Opened);
    EXPECT_FALSE(port.IsOpening());
    EXPECT_TRUE(port.IsOpen());
    WriteMaster({1, 2, 3});
    EXPECT_EQ(DrainPort(port, 3, 2000ms), (std::vector<std::uint8_t>{1, 2, 3}));

    port.BeginOpen(2);  // no such port: closes the open one and fails, announced alike
    ASSERT_TRUE(notify.WaitForOpened(2, 2000ms));
    const OpenStep failed = port.FinishOpen();
    EXPECT_EQ(failed.step, EOpenStep::Failed);
    EXPECT_EQ(failed.why.strLine, "COM2: no such serial port");
    EXPECT_FALSE(port.IsOpen());
}

// Given up at any moment of its run, an opening leaves the device free and announces nothing
// that counts: whatever it opened late is closed again.
TEST_F(PtyTest, GivingUpAnOpeningLeavesNothingOpen) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    port.SetNotify(&notify);
    for (int nRound = 0; nRound < 20; ++nRound) {
        port.BeginOpen(1);
        if (nRound % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(nRound));
        }
        port.Close();
        EXPECT_FALSE(port.IsOpening());
        EXPECT_FALSE(port.IsOpen());
    }
    std::this_thread::sleep_for(300ms);  // every opening's thread has ended
    EXPECT_EQ(port.FinishOpen(), EOpenStep::Waiting);
    CnComm other(*m_pList);
    EXPECT_TRUE(Succeeded(other.Open(1)));
}

TEST_F(PtyTest, InvalidAndUnknownNumbersAreRefused) {
    CnComm port(*m_pList);
    EXPECT_FALSE(port.Open(0));
    EXPECT_FALSE(port.Open(1025));
    EXPECT_FALSE(port.Open(-1));
    EXPECT_FALSE(port.Open(2));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Open(1));
    EXPECT_TRUE(port.Open(1));  // reopening an open port closes it first
}

// ReadByte serves a batch taken out of the queue; bytes queued behind it, a close and a
// reopen all come after the rest of the batch, nothing lost or repeated.
TEST_F(PtyTest, OrderHoldsAcrossATakenBatchACloseAndAReopen) {
    CRecordingNotify notify;
    CnComm port(*m_pList);
    port.SetNotify(&notify);
    std::vector<std::uint8_t> sent(300);
    std::iota(sent.begin(), sent.end(), 0);
    const auto Part = [&](std::size_t nFrom, std::size_t nTo) {
        return std::vector<std::uint8_t>(sent.begin() + nFrom, sent.begin() + nTo);
    };

    ASSERT_TRUE(port.Open(1));
    WriteMaster(Part(0, 100));
    ASSERT_TRUE(notify.WaitForPosts(1, 2000ms));
    std::this_thread::sleep_for(50ms);                                 // all 100 bytes queued
    std::vector<std::uint8_t> received = DrainPort(port, 10, 1000ms);  // 90 stay taken
    WriteMaster(Part(100, 200));
    ASSERT_TRUE(notify.WaitForPosts(2, 2000ms));
    std::this_thread::sleep_for(50ms);
    port.Close();
    ASSERT_TRUE(port.Open(1));
    WriteMaster(Part(200, 300));
    ASSERT_TRUE(notify.WaitForPosts(3, 2000ms));

    const std::vector<std::uint8_t> rest = DrainPort(port, 290, 2000ms);
    received.insert(received.end(), rest.begin(), rest.end());
    EXPECT_EQ(received, sent);
    std::uint8_t b = 0;
    EXPECT_EQ(port.ReadByte(&b), 0);
}

// Many small writes meet many small drains, so batches run dry at every possible point while
// the reader keeps queueing.
TEST_F(PtyTest, SmallWritesAndDrainsInterleavedKeepEveryByteInOrder) {
    CnComm port(*m_pList);
    ASSERT_TRUE(port.Open(1));
    constexpr std::size_t SIZE = 512 * 1024;
    std::vector<std::uint8_t> data(SIZE);
    std::uint32_t nState = 99;
    for (std::uint8_t& b : data) {
        nState = nState * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(nState >> 16);
    }
    std::thread writer([&] {
        std::size_t nSent = 0;
        for (std::size_t nChunk = 1; nSent < SIZE; nChunk = nChunk % 997 + 1) {
            const std::size_t nCount = std::min(nChunk, SIZE - nSent);
            WriteMaster(
                std::vector<std::uint8_t>(data.begin() + static_cast<long>(nSent),
                                          data.begin() + static_cast<long>(nSent + nCount)));
            nSent += nCount;
        }
    });
    std::vector<std::uint8_t> received;
    received.reserve(SIZE);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::uint8_t b = 0;
    while (received.size() < SIZE && std::chrono::steady_clock::now() < deadline) {
        if (port.ReadByte(&b) == 1) {
            received.push_back(b);
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
    ASSERT_EQ(received.size(), SIZE);
    EXPECT_TRUE(received == data);
    EXPECT_EQ(port.ReadByte(&b), 0);
}
