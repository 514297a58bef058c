// moravik-capture.exe's manifest as the system reads it: the viewer's settings for a program
// without a drawn window. The test program links the same resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/win32/ProgramManifest.h"

namespace {

TEST(CaptureManifestTest, DeclaresTheViewersSettings) {
    const std::string strManifest = ProgramManifest();
    ASSERT_FALSE(strManifest.empty());
    for (const char* pszEntry : {
             "level=\"asInvoker\" uiAccess=\"false\"",
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
             "WindowsSettings\">UTF-8</activeCodePage>",
             "WindowsSettings\">true</longPathAware>",
         }) {
        EXPECT_NE(strManifest.find(pszEntry), std::string::npos) << pszEntry;
    }
    // The system took it in: the A functions speak UTF-8.
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
