// The user's settings in the registry, under a key of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/settings/win32/RegistrySettings.h"
#include "capture/FrameStore.h"
#include "serial/LineRate.h"
#include "support/OutcomeAssert.h"
#include "ui/PictureFolder.h"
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
TEST_F(RegistrySettingsTest, AValueOfAnotherTypeIsNoValue) {
    const DWORD nNumber = 921600;
    SetRaw(L"COM1", REG_DWORD, &nNumber, sizeof(nNumber));
    SetRaw(L"COM2", REG_BINARY, "\xff\xfe\x00", 3);
    const wchar_t szUnended[] = {L'9', L'6', L'0', L'0'};  // no null at its end
    SetRaw(L"COM4", REG_SZ, szUnended, sizeof(szUnended));
    EXPECT_EQ(m_settings.Read("LineRate", "COM1"), std::nullopt);
    EXPECT_EQ(m_settings.Read("LineRate", "COM2"), std::nullopt);
    EXPECT_EQ(m_settings.Read("LineRate", "COM4"), "9600") << "RegGetValue ends it";
    CPortRates rates(m_settings, std::nullopt);
    for (const char* pszPort : {"COM1", "COM2"}) {
        EXPECT_EQ(rates.RateFor(pszPort), LineRate::DEFAULT) << pszPort;
    }
}

// Values of any length come back whole, around the sizes where a fixed buffer would have cut
// or dropped them, in characters that take more bytes in UTF-8 than in UTF-16 and the other
// way round.
TEST_F(RegistrySettingsTest, AValueOfAnyLengthIsReadBackWhole) {
    for (const std::size_t nLength : {0u, 1u, 511u, 512u, 513u, 1024u, 4000u, 40000u}) {
        for (const std::string& strUnit :
             {std::string("9"), std::string("\xE7\x9B\xB8"), std::string("\xF0\x9F\x93\xB7")}) {
            std::string strValue;
            for (std::size_t i = 0; i < nLength; ++i) {
                strValue += strUnit;
            }
            ASSERT_TRUE(Succeeded(m_settings.Write("Pictures", "Folder", strValue)));
            const std::optional<std::string> strRead =
                CRegistrySettings(m_strRoot).Read("Pictures", "Folder");
            ASSERT_TRUE(strRead.has_value()) << nLength << " x " << strUnit;
            EXPECT_EQ(strRead->size(), strValue.size()) << nLength << " x " << strUnit;
            EXPECT_EQ(*strRead, strValue) << nLength << " x " << strUnit;
        }
    }
}

// A folder about 2,000 characters deep, chosen in one run, is where the next run saves.
TEST_F(RegistrySettingsTest, ADeepChosenFolderIsTheNextRunsFolder) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                       (L"moravik-deep-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::path deep = base;
    for (int i = 0; deep.native().size() < 2000; ++i) {
        deep /= std::to_wstring(i) + L"-\u76F8\u673A-" + std::wstring(180, L'd');
    }
    std::filesystem::create_directories(deep);
    const std::u8string strDeep8 = deep.u8string();
    const std::string strDeep(strDeep8.begin(), strDeep8.end());
    const std::filesystem::path started = std::filesystem::temp_directory_path();
    {
        CFrameStore store(started);
        CPictureFolder folder(m_settings, store, started, std::nullopt);
        ASSERT_TRUE(Succeeded(folder.Choose(strDeep)));
    }
    CRegistrySettings nextRun(m_strRoot);
    CFrameStore store(started);
    CPictureFolder folder(nextRun, store, started, std::nullopt);
    EXPECT_TRUE(Succeeded(folder.Start()));
    EXPECT_EQ(folder.Current(), strDeep);
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

}  // namespace
