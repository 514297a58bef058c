// The pure arithmetic of the window host: the minimised icon's place, where dialogs open, and
// the application's name.
#include <gtest/gtest.h>

#include "app/win32/AppName.h"
#include "app/win32/MinimisedIcon.h"
#include "app/win32/WindowPlacement.h"

namespace {

TEST(MinimisedIconTest, CentresTheIconTruncatingTowardZero) {
    struct Case {
        int nClient;
        int nIcon;
        int nOffset;
    };
    // The values fit (nClient - nIcon + 1) / 2 in integer division: 33 and 32 give 2 / 2 = 1. For
    // 0 and 32 it is -31 / 2, which truncates to -15 where rounding down would give -16.
    const Case cases[] = {
        {36, 32, 2}, {0, 32, -15}, {32, 32, 0},  {33, 32, 1},
        {35, 32, 2}, {1, 32, -15}, {2, 32, -14}, {100, 48, 26},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentredIconOffset(c.nClient, c.nIcon), c.nOffset)
            << "client " << c.nClient << ", icon " << c.nIcon;
    }
}

TEST(WindowPlacementTest, CentresOverTheGivenRectangleAndStaysInsideTheWorkArea) {
    const RECT work{0, 0, 1000, 700};
    struct Case {
        const char* pszWhat;
        SIZE size;
        RECT over;
        POINT expected;
    };
    // Near the right edge, x would be 900 + (100 - 300) / 2 = 800, but a width of 300 must end at
    // 1000, so it becomes 700. A dialog larger than the work area keeps its top left corner
    // visible at 0, 0.
    const Case cases[] = {
        {"in the work area", {300, 200}, work, {350, 250}},
        {"over an owner", {100, 60}, {200, 100, 400, 300}, {250, 170}},
        {"owner near the right edge", {300, 200}, {900, 100, 1000, 200}, {700, 50}},
        {"owner above the top", {300, 200}, {0, -400, 200, -100}, {0, 0}},
        {"larger than the work area", {1200, 800}, work, {0, 0}},
        {"work area off the origin", {100, 100}, {1000, 0, 1800, 600}, {1350, 250}},
    };
    const RECT secondWork{1000, 0, 1800, 600};
    for (const Case& c : cases) {
        // The cases carry no work area of their own; the left edge of the rectangle picks it. The
        // owner at 900 therefore still belongs to the first one.
        const RECT& rcWork = c.over.left >= 1000 ? secondWork : work;
        const POINT pos = CentredPosition(c.size, c.over, rcWork);
        EXPECT_EQ(pos.x, c.expected.x) << c.pszWhat;
        EXPECT_EQ(pos.y, c.expected.y) << c.pszWhat;
    }
}

TEST(AppNameTest, IsTheFileNameWithoutItsLastExtension) {
    EXPECT_EQ(NameWithoutExtension(L"C:\\Program Files\\Moravik_BT.exe"), L"Moravik_BT");
    // A dot in a folder's name does not start an extension.
    EXPECT_EQ(NameWithoutExtension(L"C:\\a.b\\Viewer"), L"Viewer");
    EXPECT_EQ(NameWithoutExtension(L"D:/tools/cam.viewer.exe"), L"cam.viewer");
    EXPECT_EQ(NameWithoutExtension(L"Moravik_BT.exe"), L"Moravik_BT");
    // A leading dot belongs to the name, which would otherwise be empty.
    EXPECT_EQ(NameWithoutExtension(L"C:\\dir\\.hidden"), L".hidden");
}

TEST(AppNameTest, NamesTheRunningExecutable) {
    // This is the test program's own file name, so renaming the executable means changing it here.
    EXPECT_EQ(ApplicationName(), L"win32_host_tests");
}

}  // namespace
