// CnComm over Win32 on two COM ports of the Wine prefix that serial-link.sh joins back to back.
// Wine lets a second open of a pseudo-terminal port through despite share mode 0, and refuses
// SETDTR and GetCommModemStatus there; neither is Windows behaviour, so neither is tested.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "PeerPort.h"
#include "serial/CnComm.h"
#include "serial/SerialPortList.h"
#include "serial/win32/OpenFailure.h"
#include "serial/win32/ReaderError.h"
#include "serial/win32/Utf16.h"
#include "support/OutcomeAssert.h"
#include "support/PortDrain.h"
#include "support/ProcessCpuTime.h"
#include "support/RecordingNotify.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> RandomBytes(std::size_t nCount) {
    std::mt19937 rng(618);
    std::vector<std::uint8_t> data(nCount);
    for (std::uint8_t& b : data) {
        b = static_cast<std::uint8_t>(rng());
    }
    return data;
}

class CnCommLinkTest : public testing::Test {
protected:
    void SetUp() override {
        const std::optional<std::int32_t> nPort = LinkPort("MORAVIK_SERIAL_PORT");
        const std::optional<std::int32_t> nPeer = LinkPort("MORAVIK_SERIAL_PEER");
        if (!nPort || !nPeer) {
            GTEST_SKIP() << "needs the COM ports that serial-link.sh joins";
        }
        m_nPort = *nPort;
        m_port.SetNotify(&m_notify);
        ASSERT_TRUE(m_peer.Open(*nPeer)) << "COM" << *nPeer << " error " << ::GetLastError();
    }

    // Closes the port and returns how long that took.
    std::chrono::milliseconds TimedClose() {
        const auto start = Clock::now();
        m_port.Close();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }

    std::int32_t m_nPort = 0;
    CRecordingNotify m_notify;
    CSerialPortList m_list;  // Windows opens any COM number, listed or not
    CnComm m_port{m_list};
    CPeerPort m_peer;
};

}  // namespace

TEST_F(CnCommLinkTest, AllByteValuesPassBothWays) {
    ASSERT_TRUE(m_port.Open(m_nPort)) << "error " << ::GetLastError();
    std::vector<std::uint8_t> data(256);
    std::iota(data.begin(), data.end(), 0);

    ASSERT_TRUE(m_peer.WriteAll(data));
    EXPECT_EQ(DrainPort(m_port, data.size(), 5s), data);
    EXPECT_TRUE(m_notify.WaitForPosts(1, 1s));
    EXPECT_EQ(m_notify.Ports().back(), m_nPort);

    EXPECT_EQ(m_port.Write(data.data(), static_cast<int>(data.size())), 256);
    EXPECT_EQ(m_peer.Read(data.size(), 5s), data);
}

// A terminal program that had the port last left software flow control, null stripping and the
// like on, which Windows drivers keep: the viewer's bytes pass all the same, and the settings are
// put back when it closes.
TEST_F(CnCommLinkTest, SettingsTheLastProgramLeftDoNotTouchTheBytes) {
    const std::wstring strPath = L"\\\\.\\COM" + std::to_wstring(m_nPort);
    // Opens the port as another program would, changes its settings, and gives them back.
    const auto Settings = [&](const std::function<void(DCB&)>& change) {
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        const HANDLE hPort = ::CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(hPort, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
        EXPECT_TRUE(::GetCommState(hPort, &dcb));
        change(dcb);
        EXPECT_TRUE(::SetCommState(hPort, &dcb));
        EXPECT_TRUE(::GetCommState(hPort, &dcb));
        ::CloseHandle(hPort);
        return dcb;
    };
    const DCB left = Settings([](DCB& dcb) {
        dcb.fOutX = TRUE;
        dcb.fInX = TRUE;
        dcb.fNull = TRUE;
        dcb.fAbortOnError = TRUE;
        dcb.fDsrSensitivity = TRUE;
    });
    ASSERT_TRUE(left.fOutX) << "the driver keeps no flow control: the test shows nothing";

    ASSERT_TRUE(m_port.Open(m_nPort)) << "error " << ::GetLastError();
    const std::vector<std::uint8_t> data = {0x11, 0x13, 0x00, 0xFF, 0xD8, 0x13, 0x13, 0x11,
                                            0x00, 0x11, 0x11, 0x13, 0xFF, 0xD9, 0x00, 0x13};
    ASSERT_TRUE(m_peer.WriteAll(data));
    EXPECT_EQ(DrainPort(m_port, data.size(), 5s), data);
    EXPECT_EQ(m_port.Write(data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    EXPECT_EQ(m_peer.Read(data.size(), 5s), data);
    m_port.Close();

    const DCB after = Settings([](DCB&) {});
    EXPECT_TRUE(after.fOutX && after.fInX) << "the settings were not put back";
    Settings([](DCB& dcb) {  // the next test finds the line as it was
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDsrSensitivity = FALSE;
    });
}

// The rate the terminal runs at, read through a second handle (which Wine lets through) from the
// terminal's own settings.
DWORD TerminalRate(std::int32_t nPort) {
    const std::wstring strPath = L"\\\\.\\COM" + std::to_wstring(nPort);
    const HANDLE hPort = ::CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(hPort, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    EXPECT_TRUE(::GetCommState(hPort, &dcb)) << "error " << ::GetLastError();
    ::CloseHandle(hPort);
    return dcb.BaudRate;
}

TEST_F(CnCommLinkTest, TheTerminalRunsAtTheChosenRate) {
    ASSERT_TRUE(Succeeded(m_port.Open(m_nPort)));
    EXPECT_EQ(TerminalRate(m_nPort), 115200u) << "the default";
    m_port.Close();
    for (const std::uint32_t nRate : {9600u, 57600u, 230400u, 921600u, 1000000u, 3000000u}) {
        SCOPED_TRACE(nRate);
        m_port.SetLineRate(nRate);
        ASSERT_TRUE(Succeeded(m_port.Open(m_nPort)));
        EXPECT_EQ(TerminalRate(m_nPort), nRate);
        const std::vector<std::uint8_t> data = {0xFF, 0xD8, 0x11, 0x13, 0x00, 0xFF, 0xD9};
        ASSERT_TRUE(m_peer.WriteAll(data));
        EXPECT_EQ(DrainPort(m_port, data.size(), 5s), data);
        m_port.Close();
    }
}

// Wine's driver takes only the rates that have a termios constant, so 250000 is refused as a
// real driver refuses a rate it cannot make.
TEST_F(CnCommLinkTest, ARateTheDeviceRefusesLeavesThePortClosedAndSaysWhy) {
    const DWORD nBefore = TerminalRate(m_nPort);
    m_port.SetLineRate(250000);
    const Outcome opened = m_port.Open(m_nPort);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(m_port.IsOpen());
    const std::string& strWhy = opened.strLine;
    EXPECT_EQ(
        strWhy.rfind("COM" + std::to_string(m_nPort) + ": the device refused 250000 baud: ", 0), 0u)
        << strWhy;
    EXPECT_EQ(TerminalRate(m_nPort), nBefore) << "the line is left as it was";
    m_port.SetLineRate(115200);
    EXPECT_TRUE(Succeeded(m_port.Open(m_nPort)));
}

// Opening off the window thread: its end is announced, FinishOpen starts the reader; an opening
// given up at once leaves the port free for the next.
TEST_F(CnCommLinkTest, BeginOpenAnnouncesItsEndAndAGivenUpOneLeavesThePortFree) {
    m_port.BeginOpen(m_nPort);
    m_port.Close();
    std::this_thread::sleep_for(500ms);  // the given-up opening's thread has ended
    EXPECT_EQ(m_port.FinishOpen(), EOpenStep::Waiting);
    EXPECT_FALSE(m_port.IsOpen());

    m_port.BeginOpen(m_nPort);
    ASSERT_TRUE(m_notify.WaitForOpened(1, 5s));
    ASSERT_TRUE(Succeeded(m_port.FinishOpen().why));
    const std::vector<std::uint8_t> marker = {0xFF, 0xD8};
    ASSERT_TRUE(m_peer.WriteAll(marker));
    EXPECT_EQ(DrainPort(m_port, 2, 5s), marker);
}

TEST_F(CnCommLinkTest, MegabyteSentUnpacedArrivesByteForByte) {
    ASSERT_TRUE(m_port.Open(m_nPort)) << "error " << ::GetLastError();
    const std::vector<std::uint8_t> data = RandomBytes(1 << 20);

    const auto start = Clock::now();
    std::thread sender([&] { EXPECT_TRUE(m_peer.WriteAll(data)); });
    const std::vector<std::uint8_t> received = DrainPort(m_port, data.size(), 60s);
    const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    sender.join();

    ASSERT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
    std::printf("1 MiB through the link in %.2f s (%.0f KiB/s)\n", elapsed, 1024.0 / elapsed);
}

TEST_F(CnCommLinkTest, OpenDiscardsWhatWaitedAndCloseRestoresTheLine) {
    // The far end's bytes sent before the open are gone; the device's own line settings,
    // flow control included, come back with Close.
    const std::wstring strDevice = L"\\\\.\\COM" + std::to_wstring(m_nPort);
    DCB before{};
    before.DCBlength = sizeof(before);
    {
        const HANDLE h = ::CreateFileW(strDevice.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(::GetCommState(h, &before));
        before.BaudRate = CBR_9600;
        before.ByteSize = 7;
        before.Parity = EVENPARITY;
        before.fParity = TRUE;
        before.StopBits = TWOSTOPBITS;
        before.fOutxCtsFlow = TRUE;
        before.fRtsControl = RTS_CONTROL_HANDSHAKE;
        ASSERT_TRUE(::SetCommState(h, &before));
        ASSERT_TRUE(::GetCommState(h, &before));
        ::CloseHandle(h);
    }
    ASSERT_TRUE(m_peer.WriteAll({1, 2, 3}));
    std::this_thread::sleep_for(200ms);

    ASSERT_TRUE(m_port.Open(m_nPort)) << "error " << ::GetLastError();
    const std::vector<std::uint8_t> marker = {0xFF, 0xD8};
    ASSERT_TRUE(m_peer.WriteAll(marker));
    EXPECT_EQ(DrainPort(m_port, 2, 5s), marker);
    m_port.Close();

    const HANDLE h = ::CreateFileW(strDevice.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB after{};
    after.DCBlength = sizeof(after);
    ASSERT_TRUE(::GetCommState(h, &after));
    ::CloseHandle(h);
    EXPECT_EQ(after.BaudRate, before.BaudRate);
    EXPECT_EQ(after.ByteSize, before.ByteSize);
    EXPECT_EQ(after.Parity, before.Parity);
    EXPECT_EQ(after.StopBits, before.StopBits);
    EXPECT_EQ(after.fOutxCtsFlow, before.fOutxCtsFlow);
    EXPECT_EQ(after.fRtsControl, before.fRtsControl);
}

TEST_F(CnCommLinkTest, CloseIsPromptWhileBytesStreamIn) {
    ASSERT_TRUE(m_port.Open(m_nPort)) << "error " << ::GetLastError();
    std::atomic<bool> bSending{true};
    std::thread sender([&] {
        const std::vector<std::uint8_t> chunk = RandomBytes(4096);
        while (bSending.load() && m_peer.WriteAll(chunk)) {
        }
    });
    ASSERT_TRUE(m_notify.WaitForPosts(1, 5s));
    std::this_thread::sleep_for(300ms);

    EXPECT_LT(TimedClose(), 2000ms);
    EXPECT_FALSE(m_port.IsOpen());
    // With nobody reading, the sender blocks once the link is full; hanging up frees it.
    bSending.store(false);
    EXPECT_TRUE(CutLink());
    sender.join();
}

// A far end that goes away (a pulled adapter, a dropped Bluetooth link) reaches the window once,
// after the bytes received before it; the reader then idles until the port is closed.
TEST_F(CnCommLinkTest, VanishedFarEndIsReportedOnceAfterItsBytes) {
    ASSERT_TRUE(m_port.Open(m_nPort)) << "error " << ::GetLastError();
    const std::vector<std::uint8_t> partImage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
    ASSERT_TRUE(m_peer.WriteAll(partImage));
    ASSERT_EQ(DrainPort(m_port, partImage.size(), 5s), partImage);

    const std::size_t nPostsBefore = m_notify.Count();
    ASSERT_TRUE(CutLink());
    ASSERT_TRUE(m_notify.WaitForPosts(nPostsBefore + 1, 5000ms)) << "the loss was not announced";
    const std::string strFailure = m_port.TakeReaderFailure().strLine;
    EXPECT_NE(strFailure.find("switched off"), std::string::npos) << strFailure;
    EXPECT_TRUE(m_port.TakeReaderFailure());

    std::this_thread::sleep_for(300ms);
    const std::size_t nPosts = m_notify.Count();
    const double fCpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(1s);
    const double fCpuSpent = ProcessCpuSeconds() - fCpuBefore;
    EXPECT_EQ(m_notify.Count(), nPosts) << "told once";
    EXPECT_LT(fCpuSpent, 0.3) << "the reader spins on the vanished device";
    EXPECT_TRUE(m_port.IsOpen());
    EXPECT_LT(TimedClose(), 2000ms);
    EXPECT_FALSE(m_port.IsOpen());
}

// What the reader makes of a driver's failure: a wait the driver ended on a working device is
// tried again; anything else a driver says when its device goes is a loss.
TEST(ReaderErrorTest, DriverErrorsMapToWaitAgainOrDeviceGone) {
    const struct {
        DWORD nError;
        EReaderError expected;
    } cases[] = {
        {ERROR_OPERATION_ABORTED, EReaderError::WaitAgain},
        {ERROR_ACCESS_DENIED, EReaderError::DeviceGone},
        {ERROR_BAD_COMMAND, EReaderError::DeviceGone},
        {ERROR_GEN_FAILURE, EReaderError::DeviceGone},
        {ERROR_DEVICE_NOT_CONNECTED, EReaderError::DeviceGone},
        {ERROR_INVALID_HANDLE, EReaderError::DeviceGone},
        {ERROR_FILE_NOT_FOUND, EReaderError::DeviceGone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyReaderError(c.nError), c.expected) << "error " << c.nError;
    }
    EXPECT_NE(DeviceGoneText(ERROR_GEN_FAILURE).find("switched off"), std::string::npos);
}

TEST(CnCommOpenTest, RefusedNumbersLeaveThePortClosed) {
    // 0 and 1025 are outside the port numbers; COM200 has no device in the prefix.
    for (const std::int32_t nPort : {0, 1025, -1, 200}) {
        CSerialPortList list;
        CnComm port(list);
        EXPECT_FALSE(port.Open(nPort)) << nPort;
        EXPECT_FALSE(port.IsOpen()) << nPort;
        const std::uint8_t b = 0x10;
        EXPECT_EQ(port.Write(&b, 1), 0) << nPort;
    }
}

// A Bluetooth port whose camera is off fails after its timeout: the box says what to check,
// then the system's words; other causes are the system's words alone.
TEST(OpenFailureText, AFarEndThatDidNotAnswerSaysWhatToCheck) {
    const std::string strCheck =
        "COM5: the camera did not answer: is it switched on, paired and in range? (";
    for (const DWORD nError :
         {static_cast<DWORD>(ERROR_SEM_TIMEOUT), static_cast<DWORD>(ERROR_TIMEOUT),
          static_cast<DWORD>(ERROR_CONNECTION_REFUSED),
          static_cast<DWORD>(ERROR_HOST_UNREACHABLE)}) {
        EXPECT_EQ(OpenFailure::FromError("COM5", nError), strCheck + SystemMessage(nError) + ")")
            << nError;
    }
    for (const DWORD nError :
         {static_cast<DWORD>(ERROR_FILE_NOT_FOUND), static_cast<DWORD>(ERROR_ACCESS_DENIED)}) {
        EXPECT_EQ(OpenFailure::FromError("COM5", nError), "COM5: " + SystemMessage(nError))
            << nError;
    }
}

// The cause stays for the caller, and the box's second line gives the port and the system's
// own message for it.
TEST(CnCommOpenTest, MissingDeviceKeepsTheSystemsCause) {
    CSerialPortList list;
    CnComm port(list);
    const Outcome opened = port.Open(200);
    ASSERT_FALSE(opened);
    const auto nCause = static_cast<DWORD>(opened.nSystemCode);
    EXPECT_NE(nCause, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(opened.strLine, "COM200: " + SystemMessage(nCause));
}
