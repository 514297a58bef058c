// CnComm on real pseudo-terminals: the behaviour every platform shares (CnCommContract), and
// what only a terminal shows.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "PtyFixture.h"
#include "base/Outcome.h"
#include "serial/CnComm.h"
#include "serial/linux/WriteLoss.h"
#include "support/CnCommContract.h"
#include "support/OutcomeAssert.h"
#include "support/PortDrain.h"
#include "support/RecordingNotify.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Pty, CnCommContract, CPtyPortLine);

using namespace std::chrono_literals;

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

    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(Port())));
    termios t{};
    ASSERT_EQ(tcgetattr(m_nSlave, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "a handshake left on would hold every request";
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

// poll() refuses more descriptors than the process may have open, which makes the reader's
// wait fail: the failure reaches the window after the bytes received before it, once. The
// camera's next byte wakes the reader; whether it reads that byte before its next poll() fails
// depends on where the limit found it, so the byte may or may not be among them.
TEST_F(PtyTest, FailedWaitIsReportedAfterTheBytesBeforeIt) {
    CRecordingNotify notify;
    CnComm port;
    ASSERT_NO_FATAL_FAILURE(OpenWithThreeBytesAnnounced(*this, port, notify));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const bool bSent = Send({4});  // wakes the reader; its next poll() fails
    // Not re-armed since the first: only the failure's own post can come.
    const bool bPosted = notify.WaitForPosts(2, 10s);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(bSent);
    ASSERT_TRUE(bPosted);

    const std::size_t nQueued = port.GetQueuedCount();
    ASSERT_TRUE(nQueued == 3 || nQueued == 4) << nQueued;
    EXPECT_TRUE(Succeeded(port.TakeReaderFailure())) << "bytes come first";
    const std::vector<std::uint8_t> expected = {1, 2, 3, 4};
    EXPECT_EQ(DrainPort(port, nQueued, 10s),
              std::vector<std::uint8_t>(expected.begin(),
                                        expected.begin() + static_cast<std::ptrdiff_t>(nQueued)));
    const Outcome failure = port.TakeReaderFailure();
    EXPECT_EQ(failure.strLine, "poll: Invalid argument");
    EXPECT_EQ(failure.nSystemCode, EINVAL);
    EXPECT_TRUE(Succeeded(port.TakeReaderFailure())) << "told once";
    EXPECT_TRUE(port.IsOpen());
    port.Close();
}

// Which refused writes mean the device has gone: the link's loss, though the reads may wait on.
// A slow device (a full buffer past the write's limit) or an interrupted call is not.
TEST(WriteLossTest, WritesRefusedAsGoneAreALoss) {
    const struct {
        int nErrno;
        bool bGone;
    } cases[] = {
        {EIO, true},       {ENXIO, true},   {ENODEV, true},     {EBADF, true},  {EPIPE, true},
        {ESHUTDOWN, true}, {EAGAIN, false}, {ETIMEDOUT, false}, {EINTR, false}, {0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteLoss::IsGone(c.nErrno), c.bGone) << c.nErrno;
    }
}

// A write to a terminal that hung up fails naming the device and the call, and the link's loss
// reaches the window once, whether the write or the reader noticed it first.
TEST_F(PtyTest, AWriteAfterAHangUpFailsAndTheLossIsToldOnce) {
    CRecordingNotify notify;
    CnComm port;
    port.SetNotify(&notify);
    ASSERT_TRUE(Succeeded(port.Open(Port())));
    ASSERT_TRUE(GoAway());
    const std::uint8_t b = 0x40;
    const Outcome written = port.Write(&b, 1);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.strLine.rfind(Device() + ": write: ", 0), 0u) << written.strLine;
    EXPECT_EQ(written.nSystemCode, EIO);
    ASSERT_TRUE(notify.WaitForPosts(1, 10s)) << "the loss was not announced";
    const Outcome lost = port.TakeReaderFailure();
    EXPECT_NE(lost.strLine.find("hung up"), std::string::npos) << lost.strLine;
    EXPECT_TRUE(Succeeded(port.TakeReaderFailure())) << "told once";
    port.Close();
}
