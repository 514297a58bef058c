// Runs the built camsim and plays the viewer on its terminal.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CamsimProcess.h"
#include "support/TempDir.h"
#include "support/TestFrames.h"
#include "support/linux/LineIo.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds LINE_TIMEOUT(5000);
constexpr milliseconds READ_TIMEOUT(10000);
constexpr std::uint8_t CAPTURE = 0x10;

class CamsimEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_fdSlave >= 0) {
            close(m_fdSlave);
        }
    }

    void WriteFile(const std::string& strName, const Bytes& bytes) {
        ASSERT_TRUE(WriteFileBytes(m_folder / strName, bytes)) << strName;
    }

    // Reads camsim's first line and opens the terminal it names, raw, as the viewer does.
    void OpenTerminal(CCamsimProcess& camsim) {
        const auto strLine = camsim.ReadLine(LINE_TIMEOUT);
        ASSERT_TRUE(strLine);
        ASSERT_TRUE(strLine->starts_with("slave: /dev/")) << *strLine;
        m_strSlave = strLine->substr(7);
        Reopen();
    }

    void Reopen() {
        m_fdSlave = open(m_strSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_fdSlave, 0) << m_strSlave;
        termios settings{};
        ASSERT_EQ(tcgetattr(m_fdSlave, &settings), 0);
        cfmakeraw(&settings);
        ASSERT_EQ(tcsetattr(m_fdSlave, TCSANOW, &settings), 0);
    }

    void CloseTerminal() {
        close(m_fdSlave);
        m_fdSlave = -1;
    }

    void Send(const Bytes& bytes) { ASSERT_TRUE(WriteAllBytes(m_fdSlave, bytes, LINE_TIMEOUT)); }

    // Reads until nSize bytes have come, the timeout passes or camsim has closed its end.
    Bytes Receive(std::size_t nSize, milliseconds timeout = READ_TIMEOUT) {
        return ReadBytes(m_fdSlave, nSize, timeout, EHangUp::Ends);
    }

    // Reads one whole JPEG: everything up to and including the first FF D9.
    Bytes ReceiveJpeg() {
        Bytes received;
        while (received.size() < 2 || received[received.size() - 2] != 0xFF ||
               received.back() != 0xD9) {
            const Bytes next = Receive(1);
            if (next.empty()) {
                break;
            }
            received.push_back(next[0]);
        }
        return received;
    }

    CTempDir m_dir{"camsim"};
    const std::filesystem::path& m_folder = m_dir.Path();
    std::string m_strSlave;
    int m_fdSlave = -1;
};

TEST_F(CamsimEndToEndTest, SendsTheFolderInNameOrderOneImagePerRequest) {
    const Bytes first = MakeFrame(100000, 0x11);  // more than the terminal buffers at once
    const Bytes second = MakeFrame(5000, 0x22);
    WriteFile("02.jpg", second);
    WriteFile("01.JPEG", first);
    WriteFile("03.txt", MakeFrame(100, 0x33));
    CCamsimProcess camsim({"--no-link", "--images", m_folder.string(), "--rate", "0", "--quiet"});
    OpenTerminal(camsim);

    // Bytes other than the request are passed over.
    Send({CAPTURE, 0x42, CAPTURE, 0x00, 0xFF, CAPTURE});
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(Receive(expected.size()), expected);
    EXPECT_TRUE(Receive(1, milliseconds(300)).empty()) << "an image nobody asked for";
    camsim.Signal(SIGTERM);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
}

TEST_F(CamsimEndToEndTest, StopsAfterCountOnceTheLastImageIsRead) {
    // Small enough to sit whole in the terminal's input queue before the viewer reads any of
    // it; closing the master too early would throw it away.
    const Bytes image = MakeFrame(4000, 0x55);
    WriteFile("only.jpg", image);
    CCamsimProcess camsim(
        {"--no-link", "--images", m_folder.string(), "--rate", "0", "--count", "1"});
    OpenTerminal(camsim);
    Send({CAPTURE});
    std::this_thread::sleep_for(
        milliseconds(300));  // a slow viewer: camsim has long written everything
    EXPECT_EQ(Receive(image.size()), image);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
}

TEST_F(CamsimEndToEndTest, PacesToTheLineRateWithNoiseFirst) {
    // 100 noise bytes and a 5660-byte image are 5760 bytes: half a second at 115200 baud.
    const Bytes image = MakeFrame(5660, 0x44);
    WriteFile("only.jpg", image);
    CCamsimProcess camsim({"--no-link", "--images", m_folder.string(), "--noise", "100"});
    OpenTerminal(camsim);

    const auto start = Clock::now();
    Send({CAPTURE});
    const Bytes received = Receive(5760);
    const auto elapsed = Clock::now() - start;
    ASSERT_EQ(received.size(), 5760u);
    EXPECT_EQ(std::count(received.begin(), received.begin() + 100, 0xFF), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin() + 100));
    EXPECT_GE(elapsed, milliseconds(490));
    EXPECT_LT(elapsed, milliseconds(5000));
    std::optional<std::string> strLine;
    do {
        strLine = camsim.ReadLine(LINE_TIMEOUT);  // past the start-up and open notices
    } while (strLine && !strLine->starts_with("image"));
    ASSERT_TRUE(strLine);
    EXPECT_EQ(*strLine, "image 1: 5660 bytes after 100 noise bytes, only.jpg");
}

TEST_F(CamsimEndToEndTest, LosesEndMarkersAndRequestsAsAsked) {
    const Bytes image = MakeFrame(4000, 0x66);
    WriteFile("one.jpg", image);
    CCamsimProcess camsim({"--no-link", "--images", m_folder.string(), "--rate", "0", "--lose-eoi",
                           "2", "--lose-request", "2", "--count", "2"});
    OpenTerminal(camsim);
    // The second request goes unheard, so the third is answered with the second image.
    Send({CAPTURE, CAPTURE, CAPTURE});
    Bytes expected = image;
    expected.insert(expected.end(), image.begin(), image.end() - 2);
    EXPECT_EQ(Receive(expected.size()), expected);
    EXPECT_TRUE(Receive(1, milliseconds(300)).empty()) << "the cut end marker was sent after all";
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
    std::vector<std::string> lines;
    while (const auto strLine = camsim.ReadLine(LINE_TIMEOUT)) {
        lines.push_back(*strLine);
    }
    for (const char* szLine : {"request 2 ignored", "image 1: 4000 bytes, one.jpg",
                               "image 2: 4000 bytes, one.jpg; end marker cut"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), szLine), lines.end()) << szLine;
    }
}

TEST_F(CamsimEndToEndTest, FloodSendsWithoutRequests) {
    const Bytes first = MakeFrame(3000, 0x71);
    const Bytes second = MakeFrame(2000, 0x72);
    WriteFile("1.jpg", first);
    WriteFile("2.jpg", second);
    CCamsimProcess camsim({"--no-link", "--images", m_folder.string(), "--rate", "0", "--flood",
                           "--count", "3", "--quiet"});
    OpenTerminal(camsim);
    Bytes expected = first;
    Append(expected, second);
    Append(expected, first);
    EXPECT_EQ(Receive(expected.size()), expected);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
}

TEST_F(CamsimEndToEndTest, ServesTheNextViewerAfterOneCloses) {
    CCamsimProcess camsim({"--no-link", "--rate", "0", "--quiet"});
    OpenTerminal(camsim);
    Send({CAPTURE});
    const Bytes first = ReceiveJpeg();
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], 0xFF);
    EXPECT_EQ(first[1], 0xD8);

    CloseTerminal();
    std::this_thread::sleep_for(milliseconds(300));  // long enough for camsim to see the hang-up
    Reopen();
    Send({CAPTURE});
    const Bytes second = ReceiveJpeg();
    ASSERT_GE(second.size(), 4u);
    EXPECT_EQ(second[0], 0xFF);
    EXPECT_EQ(second[1], 0xD8);
    EXPECT_NE(first, second);  // the frame number moved on

    camsim.Signal(SIGTERM);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
}

TEST_F(CamsimEndToEndTest, LinkIsMadeAndRemovedAtTermination) {
    const std::filesystem::path link = m_folder / "ttyUSB0";
    CCamsimProcess camsim({"--link", link.string(), "--quiet"});
    const auto strSlave = camsim.ReadLine(LINE_TIMEOUT);
    const auto strLink = camsim.ReadLine(LINE_TIMEOUT);
    ASSERT_TRUE(strSlave && strLink);
    ASSERT_TRUE(strSlave->starts_with("slave: "));
    EXPECT_EQ(*strLink, "link: " + link.string() + " -> " + strSlave->substr(7));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), strSlave->substr(7));

    camsim.Signal(SIGTERM);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// A link outside /dev is no entry of the viewer's list; one where Wine looks for a COM port is
// the Windows program's entry once it is registered, and camsim says which.
TEST_F(CamsimEndToEndTest, ALinkOutsideDevSaysWhatListsIt) {
    std::filesystem::create_directory(m_folder / "dosdevices");
    const struct {
        std::filesystem::path link;
        std::string strEntry;
    } cases[] = {
        {m_folder / "dosdevices" / "com5",
         "port list entry under Wine: COM5, once registered in "
         "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM"},
        {m_folder / "ttyUSB0",
         "port list entry: none, as the viewer lists serial devices in /dev only; open " +
             (m_folder / "ttyUSB0").string() + " to reach the camera"},
    };
    for (const auto& c : cases) {
        CCamsimProcess camsim({"--link", c.link.string(), "--quiet"});
        ASSERT_TRUE(camsim.ReadLine(LINE_TIMEOUT));  // slave
        ASSERT_TRUE(camsim.ReadLine(LINE_TIMEOUT));  // link
        EXPECT_EQ(camsim.ReadLine(LINE_TIMEOUT), c.strEntry);
        camsim.Signal(SIGTERM);
        EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
    }
}

// A camera that goes away and comes back: its terminal hangs up on the viewer a set time after
// the first request, and a new terminal comes under the same link, where the images go on.
TEST_F(CamsimEndToEndTest, DropsTheLinkAndComesBackUnderTheSameName) {
    const std::filesystem::path link = m_folder / "ttyUSB0";
    CCamsimProcess camsim({"--link", link.string(), "--rate", "0", "--quiet", "--hang-up-after",
                           "0.5", "--return-after", "0.5"});
    OpenTerminal(camsim);
    Send({CAPTURE});
    const Bytes first = ReceiveJpeg();
    ASSERT_GE(first.size(), 4u);

    // The hang-up: reading the viewer's end ends with EIO or end of file, not a timeout.
    const auto start = std::chrono::steady_clock::now();
    Receive(1, milliseconds(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(4000)) << "no hang-up";
    std::optional<std::string> strLine;
    do {
        strLine = camsim.ReadLine(LINE_TIMEOUT);
    } while (strLine && !strLine->starts_with("returned on "));
    ASSERT_TRUE(strLine) << "camsim did not come back";
    const std::string strNewSlave = strLine->substr(12, strLine->find(' ', 12) - 12);
    EXPECT_EQ(*strLine, "returned on " + strNewSlave + " under " + link.string());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), strNewSlave);

    CloseTerminal();
    m_strSlave = link.string();  // as the viewer opens the same port again
    Reopen();
    Send({CAPTURE});
    const Bytes second = ReceiveJpeg();
    ASSERT_GE(second.size(), 4u);
    EXPECT_EQ(second[1], 0xD8);
    EXPECT_NE(first, second);  // the frame number went on across the drop

    camsim.Signal(SIGTERM);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// A camera that is off behind a port that opens: requests are read and never answered.
TEST_F(CamsimEndToEndTest, NoAnswerReadsRequestsAndSendsNothing) {
    CCamsimProcess camsim({"--no-link", "--rate", "0", "--no-answer"});
    OpenTerminal(camsim);
    Send({CAPTURE});
    std::optional<std::string> strLine;
    do {
        strLine = camsim.ReadLine(LINE_TIMEOUT);
    } while (strLine && !strLine->starts_with("request "));
    ASSERT_TRUE(strLine);
    EXPECT_EQ(*strLine, "request 1 not answered (--no-answer)");
    EXPECT_TRUE(Receive(1, milliseconds(300)).empty());

    camsim.Signal(SIGTERM);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
}

TEST_F(CamsimEndToEndTest, UnderSudoTheTerminalGoesToTheUserAndDialout) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a terminal to another user";
    }
    const group* pDialout = getgrnam("dialout");
    const gid_t nGid = pDialout ? pDialout->gr_gid : 54321;
    const std::string strGroup = pDialout ? "dialout" : "54321";
    CCamsimProcess camsim({"--no-link", "--quiet"}, {"SUDO_UID=12345", "SUDO_GID=54321"});
    const auto strSlave = camsim.ReadLine(LINE_TIMEOUT);
    const auto strTerminal = camsim.ReadLine(LINE_TIMEOUT);
    ASSERT_TRUE(strSlave && strTerminal);
    ASSERT_TRUE(strSlave->starts_with("slave: "));
    const std::string strPath = strSlave->substr(7);
    EXPECT_EQ(*strTerminal,
              "terminal: " + strPath + " for uid 12345, group " + strGroup + ", mode 0660");
    struct stat info {};
    ASSERT_EQ(stat(strPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 12345u);
    EXPECT_EQ(info.st_gid, nGid);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    camsim.Signal(SIGTERM);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
}

TEST_F(CamsimEndToEndTest, UnderSudoWithABadIdTheTerminalStaysAsItWas) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "camsim hands the terminal on only as root";
    }
    CCamsimProcess camsim({"--no-link", "--quiet"}, {"SUDO_UID=12345x", "SUDO_GID=54321"});
    const auto strSlave = camsim.ReadLine(LINE_TIMEOUT);
    const auto strNext = camsim.ReadLine(LINE_TIMEOUT);
    ASSERT_TRUE(strSlave && strNext);
    EXPECT_EQ(*strNext, "link: none (--no-link)");
    struct stat info {};
    ASSERT_EQ(stat(strSlave->substr(7).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    camsim.Signal(SIGTERM);
    EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 0);
}

TEST_F(CamsimEndToEndTest, RefusesBadCommandLinesWithStatusTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"--rate", "fast"}, {"--images"}}) {
        CCamsimProcess camsim(args);
        EXPECT_EQ(camsim.WaitForExit(LINE_TIMEOUT), 2) << args[0];
    }
    CCamsimProcess missing({"--no-link", "--images", (m_folder / "absent").string()});
    EXPECT_EQ(missing.WaitForExit(LINE_TIMEOUT), 1);
}

}  // namespace
