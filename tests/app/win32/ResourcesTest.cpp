// The program's resources as the system reads them: the About item's text, the icon at each
// size, the version block and the manifest. The test program links the same resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/win32/Utf16.h"
#include "res/Strings.h"
#include "res/resource.h"
#include "support/win32/ProgramManifest.h"

namespace {

std::wstring LoadResourceString(UINT nId) {
    const wchar_t* pText = nullptr;
    const int nLength =
        LoadStringW(GetModuleHandleW(nullptr), nId, reinterpret_cast<wchar_t*>(&pText), 0);
    return nLength > 0 ? std::wstring(pText, static_cast<std::size_t>(nLength)) : std::wstring();
}

TEST(ResourcesTest, StringTableHoldsTheAboutItemText) {
    EXPECT_EQ(LoadResourceString(IDS_ABOUT_MENU), ToUtf16(STR_ABOUT_MENU));
}

// The icon's colour image is nSize square; the icon is destroyed.
void ExpectIconOfSize(HICON hIcon, int nSize) {
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hIcon, &info)) << nSize;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, nSize);
    EXPECT_EQ(bitmap.bmHeight, nSize);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(hIcon);
}

// The icon's directory as the resource compiler stores it (RT_GROUP_ICON): a header, then one
// entry per image, packed to two bytes.
#pragma pack(push, 2)
struct IconDirectoryEntry {
    BYTE nWidth;  // 0 for 256
    BYTE nHeight;
    BYTE nColours;
    BYTE nReserved;
    WORD nPlanes;
    WORD nBitCount;
    DWORD nBytes;
    WORD nId;  // the RT_ICON resource of the image
};
struct IconDirectoryHeader {
    WORD nReserved;
    WORD nType;
    WORD nCount;
};
#pragma pack(pop)

// The icon's directory of IDI_APP, as the resource compiler stored it.
struct IconDirectory {
    const BYTE* pBytes = nullptr;
    std::vector<IconDirectoryEntry> entries;
};

IconDirectory ReadIconDirectory() {
    const HMODULE hModule = GetModuleHandleW(nullptr);
    const HRSRC hGroup = FindResourceW(hModule, MAKEINTRESOURCEW(IDI_APP), RT_GROUP_ICON);
    if (hGroup == nullptr) {
        return {};
    }
    IconDirectory directory;
    directory.pBytes = static_cast<const BYTE*>(LockResource(LoadResource(hModule, hGroup)));
    if (directory.pBytes == nullptr) {
        return {};
    }
    IconDirectoryHeader header{};
    std::memcpy(&header, directory.pBytes, sizeof(header));
    if (SizeofResource(hModule, hGroup) <
        sizeof(header) + header.nCount * sizeof(IconDirectoryEntry)) {
        return {};
    }
    for (WORD i = 0; i < header.nCount; ++i) {
        IconDirectoryEntry entry{};
        std::memcpy(&entry, directory.pBytes + sizeof(header) + i * sizeof(entry), sizeof(entry));
        directory.entries.push_back(entry);
    }
    return directory;
}

// Loading at a size scales whatever image is nearest, so an icon without these sizes would load
// at them all the same: the directory itself must hold them, and the system must pick each of
// them for its own size.
TEST(ResourcesTest, IconHasImagesOfEachBigAndSmallSize) {
    const IconDirectory directory = ReadIconDirectory();
    ASSERT_FALSE(directory.entries.empty());
    for (const int nSize : {64, 48, 40, 32, 24, 20, 16}) {
        const auto it = std::find_if(directory.entries.begin(), directory.entries.end(),
                                     [&](const IconDirectoryEntry& entry) {
                                         return entry.nWidth == nSize && entry.nHeight == nSize;
                                     });
        ASSERT_NE(it, directory.entries.end()) << nSize;
        EXPECT_EQ(LookupIconIdFromDirectoryEx(const_cast<BYTE*>(directory.pBytes), TRUE, nSize,
                                              nSize, LR_DEFAULTCOLOR),
                  it->nId)
            << nSize;
    }
}

// Every image of the icon is there at its own size, not only made from another at load: the
// directory lists each size once, and each image reads back at the size it is listed with (the
// largest is stored as PNG, which the system must read as well).
TEST(ResourcesTest, IconHoldsAnImageForEachSizeWindowsAsksFor) {
    const HMODULE hModule = GetModuleHandleW(nullptr);
    const IconDirectory directory = ReadIconDirectory();
    ASSERT_FALSE(directory.entries.empty());
    std::vector<int> sizes;
    for (const IconDirectoryEntry& entry : directory.entries) {
        const int nSize = entry.nWidth == 0 ? 256 : entry.nWidth;
        sizes.push_back(nSize);
        const HRSRC hImage = FindResourceW(hModule, MAKEINTRESOURCEW(entry.nId), RT_ICON);
        ASSERT_NE(hImage, nullptr) << nSize;
        auto* pBits = static_cast<BYTE*>(LockResource(LoadResource(hModule, hImage)));
        const HICON hIcon = CreateIconFromResourceEx(pBits, SizeofResource(hModule, hImage), TRUE,
                                                     0x00030000, 0, 0, LR_DEFAULTCOLOR);
        ASSERT_NE(hIcon, nullptr) << nSize;
        ExpectIconOfSize(hIcon, nSize);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

class VersionBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t szPath[MAX_PATH];
        ASSERT_GT(GetModuleFileNameW(nullptr, szPath, MAX_PATH), 0u);
        DWORD nHandle = 0;
        const DWORD nSize = GetFileVersionInfoSizeW(szPath, &nHandle);
        ASSERT_GT(nSize, 0u);
        m_block.resize(nSize);
        ASSERT_TRUE(GetFileVersionInfoW(szPath, 0, nSize, m_block.data()));
    }

    std::wstring Text(const wchar_t* pszName) {
        const std::wstring strKey = std::wstring(L"\\StringFileInfo\\080403a8\\") + pszName;
        wchar_t* pValue = nullptr;
        UINT nLength = 0;
        if (!VerQueryValueW(m_block.data(), strKey.c_str(), reinterpret_cast<void**>(&pValue),
                            &nLength) ||
            nLength == 0) {
            return L"<none>";
        }
        return std::wstring(pValue);
    }

    std::vector<unsigned char> m_block;
};

TEST_F(VersionBlockTest, NamesTheProgramAndItsVersionInTheChineseBlock) {
    EXPECT_EQ(Text(L"OriginalFilename"), L"Moravik_BT.exe");
    EXPECT_EQ(Text(L"InternalName"), L"Moravik_BT.exe");
    EXPECT_EQ(Text(L"FileVersion"), L"1.0.0.1");
    EXPECT_EQ(Text(L"ProductVersion"), L"1.0.0.1");
    EXPECT_NE(Text(L"ProductName"), L"<none>");

    struct Translation {
        WORD nLanguage;
        WORD nCodePage;
    }* pTranslation = nullptr;
    UINT nLength = 0;
    ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&pTranslation), &nLength));
    ASSERT_EQ(nLength, sizeof(Translation));
    EXPECT_EQ(pTranslation->nLanguage, 0x0804);
    EXPECT_EQ(pTranslation->nCodePage, 936);
}

TEST_F(VersionBlockTest, FixedPartIsVersion1001OfAnApplicationFor32BitWindows) {
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nLength = 0;
    ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\", reinterpret_cast<void**>(&pFixed), &nLength));
    EXPECT_EQ(pFixed->dwFileVersionMS, MAKELONG(0, 1));  // 1.0
    EXPECT_EQ(pFixed->dwFileVersionLS, MAKELONG(1, 0));  // .0.1
    EXPECT_EQ(pFixed->dwProductVersionMS, pFixed->dwFileVersionMS);
    EXPECT_EQ(pFixed->dwProductVersionLS, pFixed->dwFileVersionLS);
    EXPECT_EQ(pFixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(pFixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
}

// Without a declared awareness Windows stretches the window as a bitmap on every display scaled
// above 100 %: the program says it scales itself, per monitor.
TEST(ResourcesTest, ManifestDeclaresPerMonitorAwarenessAndWindows10) {
    const std::string strManifest = ProgramManifest();
    ASSERT_FALSE(strManifest.empty());
    EXPECT_NE(strManifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(strManifest.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(strManifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    // The system took it in: the process is aware of each monitor's scale.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The A functions and the C library speak UTF-8, as the program's texts; a folder may be deeper
// than MAX_PATH.
TEST(ResourcesTest, ManifestDeclaresUtf8AndLongPaths) {
    const std::string strManifest = ProgramManifest();
    ASSERT_FALSE(strManifest.empty());
    EXPECT_NE(strManifest.find("WindowsSettings\">UTF-8</activeCodePage>"), std::string::npos);
    EXPECT_NE(strManifest.find("WindowsSettings\">true</longPathAware>"), std::string::npos);
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(ResourcesTest, ManifestRunsAsInvokerWithCommonControls6) {
    const std::string strManifest = ProgramManifest();
    ASSERT_FALSE(strManifest.empty());
    EXPECT_NE(strManifest.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(strManifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
}

}  // namespace
