// The line settings against drivers that refuse them, which no port under Wine does: a driver
// played by a test double of the device's SetCommState and GetCommState.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/win32/Utf16.h"
#include "serial/win32/LineSettings.h"

namespace {

// The driver's line, and its answer to each setting: rule(wanted, what it has) gives
// ERROR_SUCCESS to take it. A driver that takes a rate may run at runsAt instead.
class CFakeCommState : public ICommState {
public:
    using Rule = std::function<DWORD(const DCB& wanted, const DCB& held)>;

    CFakeCommState(const DCB& held, Rule rule) : m_held(held), m_rule(std::move(rule)) {}

    DWORD Set(const DCB& dcb) override {
        const DWORD nError = m_rule(dcb, m_held);
        if (nError == ERROR_SUCCESS) {
            m_held = dcb;
            if (m_nRunsAt != 0) {
                m_held.BaudRate = m_nRunsAt;
            }
        }
        return nError;
    }
    DWORD Get(DCB* pDcb) override {
        *pDcb = m_held;
        return ERROR_SUCCESS;
    }

    DCB m_held;
    DWORD m_nRunsAt = 0;

private:
    Rule m_rule;
};

// What a terminal program may have left: 9600 baud, 7E2.
DCB LeftLine() {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fOutX = TRUE;
    return dcb;
}

bool SameFrame(const DCB& a, const DCB& b) {
    return a.ByteSize == b.ByteSize && a.Parity == b.Parity && a.StopBits == b.StopBits;
}

}  // namespace

// What the driver takes decides what the opening says: the rate is blamed only when the driver
// takes its own settings and refuses them with the rate alone changed; a driver that takes
// nothing at all is opened as it is, with a line that says so; a device that fails otherwise
// fails with the system's words, not as a refused rate.
TEST(LineSettingsTest, TheRateIsBlamedOnlyWhenTheRateAloneIsRefused) {
    const DCB left = LeftLine();
    const auto Takes = [](const DCB&, const DCB&) -> DWORD { return ERROR_SUCCESS; };
    const auto RefusesAll = [](DWORD nError) {
        return [nError](const DCB&, const DCB&) { return nError; };
    };
    const struct {
        const char* szDriver;
        CFakeCommState::Rule rule;
        DWORD nRunsAt;
        bool bOpens;
        std::string strLine;      // what the failure's line or the note begins with; empty: none
        DWORD nCode;              // the failure's
        std::uint32_t nHeldRate;  // the rate the line holds afterwards
    } cases[] = {
        {"takes everything", Takes, 0, true, "", 0, 115200},
        {"refuses the whole line, takes rate and 8N1",
         [](const DCB& wanted, const DCB&) -> DWORD {
             return wanted.fOutX == FALSE ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
         },
         0, true, "", 0, 115200},
        {"refuses every setting with 87", RefusesAll(ERROR_INVALID_PARAMETER), 0, true,
         "COM5: the line could not be set, as its driver refuses every setting (", 0, 9600},
        {"refuses every setting with 31", RefusesAll(ERROR_GEN_FAILURE), 0, true,
         "COM5: the line could not be set, as its driver refuses every setting (", 0, 9600},
        {"takes its own settings, refuses another rate",
         [](const DCB& wanted, const DCB& held) -> DWORD {
             return wanted.BaudRate == held.BaudRate && SameFrame(wanted, held)
                        ? ERROR_SUCCESS
                        : ERROR_INVALID_PARAMETER;
         },
         0, false, "COM5: the device refused 115200 baud: ", ERROR_INVALID_PARAMETER, 9600},
        {"takes the rate, refuses 8N1",
         [](const DCB& wanted, const DCB& held) -> DWORD {
             return SameFrame(wanted, held) ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED;
         },
         0, true, "COM5: the line could not be set to 8N1 (", 0, 115200},
        {"takes the line, runs at another rate", Takes, 57600, false,
         "COM5: the device refused 115200 baud: it runs at 57600 baud instead",
         ERROR_INVALID_PARAMETER, 57600},
        {"has gone", RefusesAll(ERROR_DEVICE_NOT_CONNECTED), 0, false,
         "COM5: " + SystemMessage(ERROR_DEVICE_NOT_CONNECTED), ERROR_DEVICE_NOT_CONNECTED, 9600},
    };
    for (const auto& c : cases) {
        CFakeCommState device(left, c.rule);
        device.m_nRunsAt = c.nRunsAt;
        const OutcomeOf<std::string> set = LineSettings::Apply(device, "COM5", left, 115200);
        ASSERT_EQ(static_cast<bool>(set), c.bOpens) << c.szDriver << ": " << set.Line();
        const std::string& strLine = set ? *set : set.Line();
        EXPECT_EQ(strLine.rfind(c.strLine, 0), 0u) << c.szDriver << ": " << strLine;
        EXPECT_EQ(strLine.empty(), c.strLine.empty()) << c.szDriver << ": " << strLine;
        EXPECT_EQ(set.Failure().nSystemCode, static_cast<int>(c.nCode)) << c.szDriver;
        EXPECT_EQ(device.m_held.BaudRate, c.nHeldRate) << c.szDriver;
    }
}

// A driver that takes nothing says at which rate it runs, when that is not the one asked for.
TEST(LineSettingsTest, ALineLeftAsItWasSaysItsRate) {
    const DCB left = LeftLine();
    CFakeCommState device(left, [](const DCB&, const DCB&) { return ERROR_INVALID_PARAMETER; });
    const OutcomeOf<std::string> set = LineSettings::Apply(device, "COM5", left, 115200);
    ASSERT_TRUE(set) << set.Line();
    EXPECT_NE(set->find("at 9600 baud"), std::string::npos) << *set;
}
