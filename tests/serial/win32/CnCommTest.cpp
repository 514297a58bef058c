// CnComm over Win32 on two COM ports of the Wine prefix that serial-link.sh joins back to back:
// the behaviour every platform shares (CnCommContract), and what only Windows has, its line
// settings (DCB) and its drivers' errors. Wine refuses SETDTR and GetCommModemStatus on a
// pseudo-terminal port, which is not Windows behaviour, so it is not tested.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "base/Outcome.h"
#include "base/win32/Utf16.h"
#include "serial/CnComm.h"
#include "serial/win32/OpenFailure.h"
#include "serial/win32/ReaderError.h"
#include "serial/win32/WriteLoss.h"
#include "support/CnCommContract.h"
#include "support/OutcomeAssert.h"
#include "support/PortDrain.h"

INSTANTIATE_TYPED_TEST_SUITE_P(WineLink, CnCommContract, CComLinkLine);

namespace {

using namespace std::chrono_literals;

class CnCommLinkTest : public LinkTest {
protected:
    // The port's settings, read as another program would.
    DCB ReadSettings() const {
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        const HANDLE hPort = OpenSecondHandle();
        EXPECT_TRUE(::GetCommState(hPort, &dcb)) << "error " << ::GetLastError();
        ::CloseHandle(hPort);
        return dcb;
    }
    // Opens the port as another program would, changes its settings, and gives them back.
    DCB ChangeSettings(const std::function<void(DCB&)>& change) const {
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        const HANDLE hPort = OpenSecondHandle();
        EXPECT_TRUE(::GetCommState(hPort, &dcb)) << "error " << ::GetLastError();
        change(dcb);
        EXPECT_TRUE(::SetCommState(hPort, &dcb)) << "error " << ::GetLastError();
        EXPECT_TRUE(::GetCommState(hPort, &dcb)) << "error " << ::GetLastError();
        ::CloseHandle(hPort);
        return dcb;
    }
};

}  // namespace

// A terminal program that had the port last left software flow control, null stripping and the
// like on, which Windows drivers keep: the viewer's bytes pass all the same, and the settings are
// put back when it closes.
TEST_F(CnCommLinkTest, SettingsTheLastProgramLeftDoNotTouchTheBytes) {
    const DCB left = ChangeSettings([](DCB& dcb) {
        dcb.fOutX = TRUE;
        dcb.fInX = TRUE;
        dcb.fNull = TRUE;
        dcb.fAbortOnError = TRUE;
        dcb.fDsrSensitivity = TRUE;
    });
    ASSERT_TRUE(left.fOutX) << "the driver keeps no flow control: the test shows nothing";

    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(Port())));
    const std::vector<std::uint8_t> data = {0x11, 0x13, 0x00, 0xFF, 0xD8, 0x13, 0x13, 0x11,
                                            0x00, 0x11, 0x11, 0x13, 0xFF, 0xD9, 0x00, 0x13};
    ASSERT_TRUE(Send(data));
    EXPECT_EQ(DrainPort(port, data.size(), 10s), data);
    EXPECT_TRUE(Succeeded(port.Write(data.data(), static_cast<int>(data.size()))));
    EXPECT_EQ(Receive(data.size(), 10s), data);
    port.Close();

    const DCB after = ReadSettings();
    EXPECT_TRUE(after.fOutX && after.fInX) << "the settings were not put back";
    ChangeSettings([](DCB& dcb) {  // the next test finds the line as it was
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDsrSensitivity = FALSE;
    });
}

// The device's own line settings, flow control included, come back with Close. Wine's driver on
// a pseudo-terminal keeps neither a byte size, parity nor the RTS handshake, so only the
// settings it keeps can show this.
TEST_F(CnCommLinkTest, CloseRestoresTheLine) {
    const DCB before = ChangeSettings([](DCB& dcb) {
        dcb.BaudRate = CBR_9600;
        dcb.StopBits = TWOSTOPBITS;
        dcb.fOutxCtsFlow = TRUE;
        dcb.fOutxDsrFlow = TRUE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
    });
    ASSERT_EQ(before.BaudRate, static_cast<DWORD>(CBR_9600));
    ASSERT_EQ(before.StopBits, TWOSTOPBITS);
    ASSERT_TRUE(before.fOutxCtsFlow);

    CnComm port;
    ASSERT_TRUE(Succeeded(port.Open(Port())));
    const DCB open = ReadSettings();
    EXPECT_EQ(open.BaudRate, 115200u);
    EXPECT_EQ(open.StopBits, ONESTOPBIT);
    // A handshake left on would hold every request to a camera wired with three lines, and DTR
    // left off silences boards on USB CDC.
    EXPECT_FALSE(open.fOutxCtsFlow);
    EXPECT_FALSE(open.fOutxDsrFlow);
    if (before.fDtrControl == DTR_CONTROL_DISABLE) {  // where the driver keeps it
        EXPECT_EQ(open.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    }
    const std::vector<std::uint8_t> marker = {0xFF, 0xD8};
    ASSERT_TRUE(Send(marker));
    EXPECT_EQ(DrainPort(port, 2, 10s), marker);
    port.Close();

    const DCB after = ReadSettings();
    EXPECT_EQ(after.BaudRate, before.BaudRate);
    EXPECT_EQ(after.StopBits, before.StopBits);
    EXPECT_EQ(after.fOutxCtsFlow, before.fOutxCtsFlow);
    EXPECT_EQ(after.fOutxDsrFlow, before.fOutxDsrFlow);
    EXPECT_EQ(after.fDtrControl, before.fDtrControl);
    ChangeSettings([](DCB& dcb) {  // the next test finds the line as it was
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
    });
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

// A Bluetooth port whose camera is off fails after its timeout: the box says what to check,
// then the system's words; other causes are the system's words alone.
TEST(OpenFailureText, AFarEndThatDidNotAnswerSaysWhatToCheck) {
    const std::string strCheck =
        "COM5: the camera did not answer: is it switched on, paired and in range? (";
    for (const DWORD nError :
         {static_cast<DWORD>(ERROR_SEM_TIMEOUT), static_cast<DWORD>(ERROR_TIMEOUT),
          static_cast<DWORD>(ERROR_CONNECTION_REFUSED), static_cast<DWORD>(ERROR_HOST_UNREACHABLE),
          static_cast<DWORD>(ERROR_NOT_FOUND)}) {
        EXPECT_EQ(OpenFailure::FromError("COM5", nError), strCheck + SystemMessage(nError) + ")")
            << nError;
    }
    EXPECT_EQ(OpenFailure::FromError("COM5", ERROR_FILE_NOT_FOUND),
              "COM5: " + SystemMessage(ERROR_FILE_NOT_FOUND));
    // Access denied to a serial port is a port in use.
    EXPECT_EQ(OpenFailure::FromError("COM5", ERROR_ACCESS_DENIED).rfind("COM5: in use by ", 0), 0u);
}

// Which failed writes are the link's loss, though the reads may wait on: the driver that no
// longer answers ClearCommError is gone whatever the write said (after an unplug many say
// "access denied" or "bad command"); one that answers is gone when its driver says so, or when
// its writes time out again with nothing received since, as a camera that is only busy times
// one out and then answers.
TEST(WriteLossTest, ADriverThatNoLongerAnswersOrSaysItIsGoneIsALoss) {
    const struct {
        DWORD nError;
        bool bLossOnce;   // the driver answers; the first timeout, or bytes came since the last
        bool bLossAgain;  // the driver answers; the write before failed alike, nothing came since
    } cases[] = {
        {ERROR_ACCESS_DENIED, false, false},     {ERROR_BAD_COMMAND, false, false},
        {ERROR_OPERATION_ABORTED, false, false}, {ERROR_INVALID_PARAMETER, false, false},
        {ERROR_GEN_FAILURE, true, true},         {ERROR_DEVICE_NOT_CONNECTED, true, true},
        {ERROR_SEM_TIMEOUT, false, true},
    };
    for (const auto& c : cases) {
        const bool bAgain = c.nError == ERROR_SEM_TIMEOUT;
        EXPECT_TRUE(WriteLoss::IsLoss(c.nError, false, false)) << "no answer, error " << c.nError;
        EXPECT_TRUE(WriteLoss::IsLoss(c.nError, false, bAgain)) << "no answer, error " << c.nError;
        EXPECT_EQ(WriteLoss::IsLoss(c.nError, true, false), c.bLossOnce) << "error " << c.nError;
        EXPECT_EQ(WriteLoss::IsLoss(c.nError, true, bAgain), bAgain ? c.bLossAgain : c.bLossOnce)
            << "again, error " << c.nError;
    }
}

// The cause stays for the caller, and the box's second line gives the port and the system's
// own message for it.
TEST(CnCommOpenTest, MissingDeviceKeepsTheSystemsCause) {
    CnComm port;
    const Outcome opened = port.Open({200, "COM200", "\\\\.\\COM200", "COM200"});
    ASSERT_FALSE(opened);
    const auto nCause = static_cast<DWORD>(opened.nSystemCode);
    EXPECT_NE(nCause, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(opened.strLine, "COM200: " + SystemMessage(nCause));
}
