// The line that follows a refused save: a hint at Controlled folder access for "access denied"
// inside a folder it guards, nothing anywhere else or for another cause.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/win32/Utf16.h"
#include "files/NewFile.h"

namespace {

std::string KnownFolder(const KNOWNFOLDERID& folderId) {
    PWSTR pszFolder = nullptr;
    EXPECT_TRUE(
        SUCCEEDED(SHGetKnownFolderPath(folderId, KF_FLAG_DONT_VERIFY, nullptr, &pszFolder)));
    const std::string strFolder = pszFolder != nullptr ? ToUtf8(pszFolder) : "";
    CoTaskMemFree(pszFolder);
    return strFolder;
}

std::string Lower(std::string str) {
    for (char& c : str) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return str;
}

TEST(RefusedCreateHintTest, HintsOnlyAtAccessDeniedInsideAGuardedFolder) {
    const std::string strPictures = KnownFolder(FOLDERID_Pictures);
    const std::string strDocuments = KnownFolder(FOLDERID_Documents);
    ASSERT_FALSE(strPictures.empty());
    struct Case {
        std::string strName;
        int nError;
        bool bHint;
    };
    const std::vector<Case> cases = {
        {strPictures + "\\Moravik_BT\\Moravik_0.jpg", EACCES, true},
        {strPictures + "\\Moravik_BT", EACCES, true},
        // Windows compares names without case, and takes either separator.
        {Lower(strPictures) + "\\Moravik_BT\\Moravik_0.jpg", EACCES, true},
        {strPictures + "/Moravik_BT/Moravik_0.jpg", EACCES, true},
        {strDocuments + "\\Moravik_0.jpg", EACCES, true},
        // Another cause, or a folder the feature does not guard by itself.
        {strPictures + "\\Moravik_BT\\Moravik_0.jpg", ENOENT, false},
        {strPictures + "\\Moravik_BT\\Moravik_0.jpg", ENOSPC, false},
        {strPictures + "2\\Moravik_0.jpg", EACCES, false},
        {"C:\\Moravik_0.jpg", EACCES, false},
        {strPictures, EACCES, false},
    };
    for (const Case& c : cases) {
        const std::string strHint = RefusedCreateHint(c.strName, c.nError);
        if (c.bHint) {
            EXPECT_NE(strHint.find("Controlled folder access"), std::string::npos)
                << c.strName << ": " << strHint;
            EXPECT_NE(strHint.find("win32_files_tests.exe"), std::string::npos)
                << "the hint names the program to allow: " << strHint;
        } else {
            EXPECT_EQ(strHint, "") << c.strName << " (errno " << c.nError << ")";
        }
    }
}

}  // namespace
