// The user's settings in the registry, under a key of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "app/settings/win32/RegistrySettings.h"
#include "serial/LineRate.h"
#include "support/OutcomeAssert.h"
#include "ui/PortRates.h"

namespace {

class RegistrySettingsTest : public ::testing::Test {
protected:
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_strRoot.c_str()); }

    // A value of the group's key written as another program (or a hand in regedit) would.
    void SetRaw(const wchar_t* pszName, DWORD nType, const void* pData, DWORD nBytes) {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (m_strRoot + L"\\LineRate").c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(hKey, pszName, 0, nType, static_cast<const BYTE*>(pData), nBytes),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }

    const std::wstring m_strRoot =
        L"Software\\Moravik_BT test " + std::to_wstring(GetCurrentProcessId());
    CRegistrySettings m_settings{m_strRoot};
};

TEST_F(RegistrySettingsTest, AValueWrittenIsReadBackInItsOwnGroupAndName) {
    EXPECT_EQ(m_settings.Read("LineRate", "COM5"), std::nullopt);
    ASSERT_TRUE(Succeeded(m_settings.Write("LineRate", "COM5", "921600")));
    ASSERT_TRUE(Succeeded(m_settings.Write("LineRate", "COM5", "460800")));
    EXPECT_EQ(m_settings.Read("LineRate", "COM5"), "460800");
    EXPECT_EQ(m_settings.Read("LineRate", "COM6"), std::nullopt);
    EXPECT_EQ(m_settings.Read("Other", "COM5"), std::nullopt);
    EXPECT_EQ(CRegistrySettings(m_strRoot).Read("LineRate", "COM5"), "460800") << "next run";
}

// Whatever else the key holds counts as nothing stored, and the port opens at the default.
TEST_F(RegistrySettingsTest, AValueOfAnotherTypeOrSizeIsNoValue) {
    const DWORD nNumber = 921600;
    SetRaw(L"COM1", REG_DWORD, &nNumber, sizeof(nNumber));
    SetRaw(L"COM2", REG_BINARY, "\xff\xfe\x00", 3);
    const std::wstring strHuge(4000, L'9');
    SetRaw(L"COM3", REG_SZ, strHuge.c_str(), static_cast<DWORD>((strHuge.size() + 1) * 2));
    const wchar_t szUnended[] = {L'9', L'6', L'0', L'0'};  // no null at its end
    SetRaw(L"COM4", REG_SZ, szUnended, sizeof(szUnended));
    EXPECT_EQ(m_settings.Read("LineRate", "COM1"), std::nullopt);
    EXPECT_EQ(m_settings.Read("LineRate", "COM2"), std::nullopt);
    EXPECT_EQ(m_settings.Read("LineRate", "COM3"), std::nullopt);
    EXPECT_EQ(m_settings.Read("LineRate", "COM4"), "9600") << "RegGetValue ends it";
    CPortRates rates(m_settings, std::nullopt);
    for (const char* pszPort : {"COM1", "COM2", "COM3"}) {
        EXPECT_EQ(rates.RateFor(pszPort), LineRate::DEFAULT) << pszPort;
    }
}

}  // namespace
