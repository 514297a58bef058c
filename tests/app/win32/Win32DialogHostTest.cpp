// The Win32 host running the dialog IDD_MAIN under Wine: the template's controls, the events it
// delivers to the window behaviour, the operations the behaviour calls, and the preview.
#include <gtest/gtest.h>

// <windows.h> comes first, the others build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HostRun.h"
#include "PictureTestSupport.h"
#include "app/win32/Win32DialogHost.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "res/resource.h"
#include "serial/win32/Utf16.h"

namespace {

std::wstring WindowText(HWND hwnd) {
    wchar_t szText[256] = L"";
    GetWindowTextW(hwnd, szText, 256);
    return szText;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t szName[64] = L"";
    GetClassNameW(hwnd, szName, 64);
    return szName;
}

// A template rectangle in the window's client pixels, as the dialog manager lays it out.
// The place and the size convert each on their own, as the dialog manager does it.
RECT TemplateRect(HWND hwnd, int x, int y, int nWidth, int nHeight) {
    RECT units{x, y, nWidth, nHeight};
    MapDialogRect(hwnd, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

RECT ControlRect(HWND hwnd, int nId) {
    RECT rect;
    GetWindowRect(GetDlgItem(hwnd, nId), &rect);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Rectangles compare as text, which also reads well when they differ.
// Handles what is queued for this thread, without waiting for more.
void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

std::string DescribeRect(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

class Win32DialogHostTest : public ::testing::Test {
protected:
    CWin32DialogHost m_host;
    CHostRun m_run{m_host};
};

// Every control shows its whole text at the display's scale (dpi-scale.sh runs this at 96 and at
// 144 DPI and compares the sizes it prints).
TEST_F(Win32DialogHostTest, NothingIsCutAtTheDisplaysScale) {
    m_run.Run([this](HWND hwnd) {
        m_host.SetControlText(IDC_OPEN, STR_CLOSE);  // the wider of the button's two texts
        HDC hdc = GetDC(hwnd);
        struct Control {
            int nId;
            int nMargin;  // what the control draws besides its text
        };
        const Control controls[] = {
            {IDC_OPEN, 2 * GetSystemMetrics(SM_CXEDGE)},
            {IDC_SNAPSHOT, 2 * GetSystemMetrics(SM_CXEDGE)},
            {IDC_VIDEO, GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE)},
        };
        for (const Control& control : controls) {
            const HWND hControl = GetDlgItem(hwnd, control.nId);
            const std::wstring strText = WindowText(hControl);
            const auto hFont = reinterpret_cast<HFONT>(SendMessageW(hControl, WM_GETFONT, 0, 0));
            const HGDIOBJ hOld = SelectObject(hdc, hFont);
            SIZE extent{};
            GetTextExtentPoint32W(hdc, strText.c_str(), static_cast<int>(strText.size()), &extent);
            SelectObject(hdc, hOld);
            const RECT rect = ControlRect(hwnd, control.nId);
            EXPECT_LE(extent.cx + control.nMargin, rect.right - rect.left) << control.nId;
            EXPECT_LE(extent.cy, rect.bottom - rect.top) << control.nId;
        }
        ReleaseDC(hwnd, hdc);
        RECT client;
        GetClientRect(hwnd, &client);
        std::printf("client %ld x %ld at %u dpi\n", client.right, client.bottom,
                    GetDpiForWindow(hwnd));
    });
}

TEST_F(Win32DialogHostTest, ControlsSitWhereTheTemplatePutsThem) {
    m_run.Run([](HWND hwnd) {
        struct Control {
            int nId;
            RECT units;
            const wchar_t* pszClass;
        };
        const Control controls[] = {
            {IDC_PREVIEW, TemplateRect(hwnd, IDC_PREVIEW_RECT), L"Static"},
            {IDC_PROGRESS, TemplateRect(hwnd, IDC_PROGRESS_RECT), L"msctls_progress32"},
            {IDC_OPEN, TemplateRect(hwnd, IDC_OPEN_RECT), L"Button"},
            {IDC_SNAPSHOT, TemplateRect(hwnd, IDC_SNAPSHOT_RECT), L"Button"},
            {IDC_VIDEO, TemplateRect(hwnd, IDC_VIDEO_RECT), L"Button"},
        };
        for (const Control& control : controls) {
            EXPECT_EQ(DescribeRect(ControlRect(hwnd, control.nId)), DescribeRect(control.units))
                << control.nId;
            EXPECT_EQ(_wcsicmp(ClassName(GetDlgItem(hwnd, control.nId)).c_str(), control.pszClass),
                      0)
                << control.nId;
        }
        // The template's height of the port list includes its dropped list.
        const RECT portList = TemplateRect(hwnd, IDC_PORT_LIST_RECT);
        const RECT actual = ControlRect(hwnd, IDC_PORT_LIST);
        EXPECT_EQ(actual.left, portList.left);
        EXPECT_EQ(actual.top, portList.top);
        EXPECT_EQ(actual.right, portList.right);

        RECT client;
        GetClientRect(hwnd, &client);
        EXPECT_EQ(DescribeRect(client), DescribeRect(TemplateRect(hwnd, 0, 0, IDD_MAIN_SIZE)));
    });
}

TEST_F(Win32DialogHostTest, WindowHasTheTemplatesTextsStylesAndTabOrder) {
    m_run.Run([](HWND hwnd) {
        EXPECT_EQ(WindowText(hwnd), ToUtf16(STR_MAIN_CAPTION));
        EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_OPEN)), ToUtf16(STR_OPEN));
        EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_SNAPSHOT)), ToUtf16(STR_SNAPSHOT));
        EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_VIDEO)), ToUtf16(STR_VIDEO));

        const auto nStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
        EXPECT_EQ(nStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
        EXPECT_NE(nStyle & WS_SYSMENU, 0u);
        EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

        auto style = [hwnd](int nId) {
            return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(hwnd, nId), GWL_STYLE));
        };
        EXPECT_EQ(style(IDC_PREVIEW) & SS_TYPEMASK, static_cast<DWORD>(SS_BLACKFRAME));
        EXPECT_EQ(style(IDC_PORT_LIST) & (CBS_DROPDOWN | CBS_DROPDOWNLIST | CBS_SORT),
                  static_cast<DWORD>(CBS_DROPDOWN | CBS_SORT));
        EXPECT_EQ(style(IDC_VIDEO) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
        // No push button is a default button.
        EXPECT_EQ(style(IDC_OPEN) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
        EXPECT_EQ(style(IDC_SNAPSHOT) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));

        // The focus starts in the port list, and Tab goes on in the template's order.
        const HWND hwndPortList = GetDlgItem(hwnd, IDC_PORT_LIST);
        const HWND hwndFocus = GetFocus();
        EXPECT_TRUE(hwndFocus == hwndPortList || IsChild(hwndPortList, hwndFocus));
        const int order[] = {IDC_PORT_LIST, IDC_OPEN, IDC_SNAPSHOT, IDC_VIDEO, IDC_PORT_LIST};
        for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
            EXPECT_EQ(GetNextDlgTabItem(hwnd, GetDlgItem(hwnd, order[i]), FALSE),
                      GetDlgItem(hwnd, order[i + 1]))
                << "after " << order[i];
        }
    });
}

TEST_F(Win32DialogHostTest, OpensCentredInTheWorkArea) {
    m_run.Run([](HWND hwnd) {
        RECT window;
        GetWindowRect(hwnd, &window);
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_NEAR((window.left + window.right) / 2, (work.left + work.right) / 2, 1);
        EXPECT_NEAR((window.top + window.bottom) / 2, (work.top + work.bottom) / 2, 1);
    });
}

TEST_F(Win32DialogHostTest, AppendsTheAboutItemAfterASeparatorAtTheEndOfTheSystemMenu) {
    m_run.Run([this](HWND hwnd) {
        ASSERT_TRUE(m_host.HasSystemMenu());
        const HMENU hMenu = GetSystemMenu(hwnd, FALSE);
        const int nBefore = GetMenuItemCount(hMenu);
        m_host.AppendMenuSeparator();
        m_host.AppendMenuItem(IDM_ABOUT, STR_ABOUT_MENU);
        ASSERT_EQ(GetMenuItemCount(hMenu), nBefore + 2);

        EXPECT_NE(GetMenuState(hMenu, static_cast<UINT>(nBefore), MF_BYPOSITION) & MF_SEPARATOR,
                  0u);
        EXPECT_EQ(GetMenuItemID(hMenu, nBefore + 1), static_cast<UINT>(IDM_ABOUT));
        wchar_t szText[128] = L"";
        GetMenuStringW(hMenu, static_cast<UINT>(nBefore + 1), szText, 128, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(szText), ToUtf16(STR_ABOUT_MENU));
    });
}

// The rates' submenu: its items send their window commands, and one of them at a time shows as
// chosen (none when the chosen command is not among them).
TEST_F(Win32DialogHostTest, ASubMenuOfTheSystemMenuShowsWhichItemIsChosen) {
    m_run.Run([this](HWND hwnd) {
        const HMENU hMenu = GetSystemMenu(hwnd, FALSE);
        const int nBefore = GetMenuItemCount(hMenu);
        m_host.AppendSubMenu(
            "Baud rate(&B)",
            {{0x100, "9600 baud"}, {0x110, "115200 baud"}, {0x120, "3000000 baud"}});
        ASSERT_EQ(GetMenuItemCount(hMenu), nBefore + 1);
        const HMENU hSubMenu = GetSubMenu(hMenu, nBefore);
        ASSERT_NE(hSubMenu, nullptr);
        wchar_t szText[128] = L"";
        GetMenuStringW(hMenu, static_cast<UINT>(nBefore), szText, 128, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(szText), L"Baud rate(&B)");
        ASSERT_EQ(GetMenuItemCount(hSubMenu), 3);
        EXPECT_EQ(GetMenuItemID(hSubMenu, 2), 0x120u);
        GetMenuStringW(hSubMenu, 2, szText, 128, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(szText), L"3000000 baud");

        const auto Checked = [&] {
            std::vector<bool> checked;
            for (UINT nId : {0x100u, 0x110u, 0x120u}) {
                checked.push_back((GetMenuState(hSubMenu, nId, MF_BYCOMMAND) & MF_CHECKED) != 0);
            }
            return checked;
        };
        m_host.CheckMenuRadio(0x100, 0x120, 0x110);
        EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
        m_host.CheckMenuRadio(0x100, 0x120, 0x120);
        EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
        m_host.CheckMenuRadio(0x100, 0x120, 0x130);
        EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));

        // Picked, an item comes as a window command from Windows and as a menu command from
        // Wine; a menu command of another number is no window command.
        SendMessageW(hwnd, WM_SYSCOMMAND, 0x110, 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(0x120, 0), 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(0x130, 0), 0);
    });
    std::vector<std::uint32_t> commands;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        EXPECT_EQ(event.message, EDialogMessage::SysCommand);
        commands.push_back(event.nParam);
    }
    EXPECT_EQ(commands, (std::vector<std::uint32_t>{0x110, 0x120}));
}

TEST_F(Win32DialogHostTest, EveryWindowCommandReachesTheBehaviourWithItsIdentifier) {
    m_run.Run([](HWND hwnd) {
        for (WPARAM nCommand = 0x10; nCommand <= 0x1F; ++nCommand) {
            SendMessageW(hwnd, WM_SYSCOMMAND, nCommand, 0);
        }
    });
    std::vector<std::uint32_t> commands;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        EXPECT_EQ(event.message, EDialogMessage::SysCommand);
        commands.push_back(event.nParam);
    }
    std::vector<std::uint32_t> expected;
    for (std::uint32_t nCommand = 0x10; nCommand <= 0x1F; ++nCommand) {
        expected.push_back(nCommand);
    }
    EXPECT_EQ(commands, expected);
}

// Close from the window menu comes back to the behaviour as the close request only when the
// behaviour hands the command to the default handling.
TEST_F(Win32DialogHostTest, ACommandHandedBackGetsTheDefaultHandling) {
    bool bHandBack = false;
    m_run.SetReaction([&](EDialogMessage message, std::uint32_t nParam) {
        if (message == EDialogMessage::SysCommand && bHandBack) {
            m_host.DefaultSysCommand(nParam);
        }
    });
    m_run.Run([&](HWND hwnd) {
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::Close), 0);
        bHandBack = true;
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::Close), 1);
        EXPECT_TRUE(IsWindow(hwnd));  // the close request does not end the dialog by itself
    });
}

TEST_F(Win32DialogHostTest, EndDialogEndsTheRunWithItsCode) {
    const int nResult = m_run.Run([this](HWND) { m_host.EndDialog(1234); }, false);
    EXPECT_EQ(nResult, 1234);
    EXPECT_EQ(m_host.GetWindow(), nullptr);
}

TEST_F(Win32DialogHostTest, DialogKeysEndTheDialogWithoutTheCloseRequest) {
    struct Case {
        WPARAM nKey;
        int nResult;
    };
    for (const Case& c : {Case{VK_ESCAPE, IDCANCEL}, Case{VK_RETURN, IDOK}}) {
        CWin32DialogHost host;
        CHostRun run(host);
        const int nResult = run.Run(
            [&](HWND) {
                // To the focused port list, through the dialog's own message loop.
                PostMessageW(GetFocus(), WM_KEYDOWN, c.nKey, 1);
                PostMessageW(GetFocus(), WM_KEYUP, c.nKey, 0xC0000001);
            },
            false);
        EXPECT_EQ(nResult, c.nResult) << c.nKey;
        EXPECT_EQ(run.CountOfBody(EDialogMessage::Close), 0) << c.nKey;
    }
}

TEST_F(Win32DialogHostTest, CloseRequestGoesToTheBehaviour) {
    m_run.SetReaction([this](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::Close) {
            m_host.EndDialog(IDCANCEL);
        }
    });
    const int nResult = m_run.Run([](HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }, false);
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(m_run.CountOfBody(EDialogMessage::Close), 1);
}

TEST_F(Win32DialogHostTest, ClicksReachTheBehaviourAndTheCheckBoxHasToggledFirst) {
    std::vector<bool> ticks;
    m_run.SetReaction([&](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::ClickedVideo) {
            ticks.push_back(m_host.IsChecked(IDC_VIDEO));
        }
    });
    m_run.Run([](HWND hwnd) {
        SendDlgItemMessageW(hwnd, IDC_OPEN, BM_CLICK, 0, 0);
        SendDlgItemMessageW(hwnd, IDC_SNAPSHOT, BM_CLICK, 0, 0);
        SendDlgItemMessageW(hwnd, IDC_VIDEO, BM_CLICK, 0, 0);
        SendDlgItemMessageW(hwnd, IDC_VIDEO, BM_CLICK, 0, 0);
        // The port list's notifications are no clicks: a pick is announced as such, the rest
        // not at all.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PORT_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_PORT_LIST)));
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PORT_LIST, CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_PORT_LIST)));
    });
    std::vector<EDialogMessage> messages;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        messages.push_back(event.message);
    }
    EXPECT_EQ(messages, (std::vector<EDialogMessage>{
                            EDialogMessage::ClickedOpen, EDialogMessage::ClickedSnapshot,
                            EDialogMessage::ClickedVideo, EDialogMessage::ClickedVideo,
                            EDialogMessage::PortSelected}));
    EXPECT_EQ(ticks, (std::vector<bool>{true, false}));
}

TEST_F(Win32DialogHostTest, PortListSortsAsTextAndSelectsByIndex) {
    m_run.Run([this](HWND hwnd) {
        for (const char* pszEntry : {"COM1", "COM3", "COM4", "COM10", "COM11"}) {
            m_host.AddPortEntry(pszEntry);
        }
        const char* sorted[] = {"COM1", "COM10", "COM11", "COM3", "COM4"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(m_host.GetPortEntryText(i), sorted[i]);
        }
        EXPECT_EQ(m_host.GetPortSelection(), -1);
        m_host.SelectPortEntry(3);
        EXPECT_EQ(m_host.GetPortSelection(), 3);
        EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_PORT_LIST)), L"COM3");

        // Past the end: nothing selected and the edit field empty.
        m_host.SelectPortEntry(5);
        EXPECT_EQ(m_host.GetPortSelection(), -1);
        EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_PORT_LIST)), L"");
        EXPECT_THROW(m_host.GetPortEntryText(5), std::invalid_argument);

        m_host.AddPortEntry("COM5 (蓝牙)");  // UTF-8 in, UTF-8 out
        EXPECT_EQ(m_host.GetPortEntryText(5), "COM5 (蓝牙)");
    });
}

// The box keeps the template's width; the dropped list grows to its longest entry.
TEST_F(Win32DialogHostTest, TheDroppedListIsAsWideAsItsLongestEntry) {
    m_run.Run([this](HWND hwnd) {
        const HWND hwndList = GetDlgItem(hwnd, IDC_PORT_LIST);
        RECT box{};
        GetWindowRect(hwndList, &box);
        m_host.AddPortEntry("COM1");
        EXPECT_LE(SendMessageW(hwndList, CB_GETDROPPEDWIDTH, 0, 0), box.right - box.left);
        const std::string strLong = "COM12 (Bluetooth serial link to the camera)";
        m_host.AddPortEntry(strLong);
        const HDC hdc = GetDC(hwndList);
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageW(hwndList, WM_GETFONT, 0, 0)));
        SIZE size{};
        const std::wstring strWide = ToUtf16(strLong);
        GetTextExtentPoint32W(hdc, strWide.c_str(), static_cast<int>(strWide.size()), &size);
        ReleaseDC(hwndList, hdc);
        EXPECT_GT(SendMessageW(hwndList, CB_GETDROPPEDWIDTH, 0, 0), size.cx);
        RECT after{};
        GetWindowRect(hwndList, &after);
        EXPECT_EQ(after.right - after.left, box.right - box.left);
    });
}

// The user's pick is announced; the behaviour's own selection is not.
TEST_F(Win32DialogHostTest, APortPickedByTheUserIsAnnounced) {
    m_run.Run([this](HWND hwnd) {
        m_host.AddPortEntry("COM1");
        m_host.AddPortEntry("COM2");
        m_host.SelectPortEntry(0);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::PortSelected), 0);
        const HWND hwndList = GetDlgItem(hwnd, IDC_PORT_LIST);
        SetFocus(hwndList);
        SendMessageW(hwndList, WM_KEYDOWN, VK_DOWN, 0);
        PumpMessages();
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::PortSelected), 1);
        EXPECT_EQ(m_host.GetPortSelection(), 1);
    });
}

TEST_F(Win32DialogHostTest, ProgressBarTakesItsRangeAndPosition) {
    m_run.Run([this](HWND hwnd) {
        m_host.SetProgressRange(0, 100);
        m_host.SetProgressPos(42);
        PumpMessages();
        PBRANGE range{};
        SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_GETRANGE, FALSE,
                            reinterpret_cast<LPARAM>(&range));
        EXPECT_EQ(range.iLow, 0);
        EXPECT_EQ(range.iHigh, 100);
        EXPECT_EQ(SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_GETPOS, 0, 0), 42);
    });
}

TEST_F(Win32DialogHostTest, ButtonCaptionChangesAndUnknownControlsAreRefused) {
    m_run.Run([this](HWND hwnd) {
        m_host.SetControlText(IDC_OPEN, STR_CLOSE);
        EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_OPEN)), ToUtf16(STR_CLOSE));
        EXPECT_THROW(m_host.SetControlText(4711, "x"), std::invalid_argument);
        EXPECT_THROW(m_host.IsChecked(4711), std::invalid_argument);
    });
}

TEST_F(Win32DialogHostTest, WindowIconsAndDragIconAreTheApplicationIcon) {
    m_run.Run([this](HWND hwnd) {
        m_host.SetWindowIcons();
        const auto hBig = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
        const auto hSmall = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
        EXPECT_NE(hBig, nullptr);
        // The title bar gets the icon's small image, not the big one shrunk.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(hSmall, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap),
                   &bitmap);
        EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_NE(hSmall, hBig);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0)), hBig);
    });
}

// A drain yields to input and painting that wait; posted messages do not count, as the system
// takes them first anyway.
TEST_F(Win32DialogHostTest, OtherWorkIsInputOrPaintingThatWaits) {
    m_run.Run([this](HWND hwnd) {
        PumpMessages();
        EXPECT_FALSE(m_host.IsOtherWorkWaiting());
        PostMessageW(hwnd, WM_NULL, 0, 0);
        EXPECT_FALSE(m_host.IsOtherWorkWaiting());
        PumpMessages();
        InvalidateRect(hwnd, nullptr, TRUE);
        EXPECT_TRUE(m_host.IsOtherWorkWaiting());
        PumpMessages();
        EXPECT_FALSE(m_host.IsOtherWorkWaiting());
    });
}

TEST_F(Win32DialogHostTest, PortReceiveAnswersOne) {
    m_run.Run([](HWND hwnd) { EXPECT_EQ(SendMessageW(hwnd, UM_PORT_RECEIVE, 3, 0), 1); });
    EXPECT_EQ(m_run.CountOfBody(EDialogMessage::PortReceive), 1);
}

// An opening's end, posted from its own thread, reaches the behaviour as PortOpened; the title
// says what the window is doing.
TEST_F(Win32DialogHostTest, OpeningsEndIsDeliveredAndTheTitleFollows) {
    std::wstring strTitle;
    m_run.Run([&](HWND hwnd) {
        m_host.SetWindowTitle("connecting to COM3");
        wchar_t szTitle[64] = {};
        GetWindowTextW(hwnd, szTitle, 64);
        strTitle = szTitle;
        std::thread([&] { m_host.PostPortOpened(3); }).join();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    });
    EXPECT_EQ(strTitle, L"connecting to COM3");
    EXPECT_EQ(m_run.CountOfBody(EDialogMessage::PortOpened), 1);
}

// Finds the message box the window thread shows, reads it and presses its OK button.
struct SeenBox {
    std::wstring strCaption;
    std::wstring strText;
};

SeenBox AnswerMessageBox(DWORD nWindowThread, HWND hwndOwner) {
    for (int nTry = 0; nTry < 500; ++nTry) {
        struct Search {
            HWND hwndOwner;
            HWND hwndBox;
        } search{hwndOwner, nullptr};
        EnumThreadWindows(
            nWindowThread,
            [](HWND hwnd, LPARAM lParam) -> BOOL {
                auto* pSearch = reinterpret_cast<Search*>(lParam);
                if (GetWindow(hwnd, GW_OWNER) == pSearch->hwndOwner && IsWindowVisible(hwnd)) {
                    pSearch->hwndBox = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.hwndBox != nullptr) {
            SeenBox seen{WindowText(search.hwndBox), L""};
            wchar_t szText[256] = L"";
            GetDlgItemTextW(search.hwndBox, 0xFFFF, szText, 256);  // the box's text control
            seen.strText = szText;
            PostMessageW(search.hwndBox, WM_COMMAND, IDOK, 0);
            return seen;
        }
        Sleep(20);
    }
    return {L"<no box>", L""};
}

TEST_F(Win32DialogHostTest, AnErrorRaisedInTheBehaviourIsShownAndTheWindowRunsOn) {
    m_run.SetReaction([](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::ClickedSnapshot) {
            throw std::runtime_error("Moravik_0.jpg: 磁盘已满");
        }
    });
    SeenBox seen;
    m_run.Run([&](HWND hwnd) {
        std::thread answerer([&seen, hwnd] {
            seen = AnswerMessageBox(GetWindowThreadProcessId(hwnd, nullptr), hwnd);
        });
        SendDlgItemMessageW(hwnd, IDC_SNAPSHOT, BM_CLICK, 0, 0);
        answerer.join();
        SendDlgItemMessageW(hwnd, IDC_OPEN, BM_CLICK, 0, 0);  // the window goes on
    });
    EXPECT_EQ(seen.strCaption, L"win32_host_tests");
    EXPECT_EQ(seen.strText, L"Moravik_0.jpg: 磁盘已满");
    EXPECT_EQ(m_run.CountOfBody(EDialogMessage::ClickedOpen), 1);
}

TEST_F(Win32DialogHostTest, MessageBoxesCarryTheApplicationsNameAndTheText) {
    SeenBox seen;
    m_run.Run([&](HWND hwnd) {
        std::thread answerer([&seen, hwnd] {
            seen = AnswerMessageBox(GetWindowThreadProcessId(hwnd, nullptr), hwnd);
        });
        m_host.ShowMessageBox(STR_NO_SERIAL_PORTS, EMessageIcon::None);
        answerer.join();
    });
    EXPECT_EQ(seen.strCaption, L"win32_host_tests");
    EXPECT_EQ(seen.strText, ToUtf16(STR_NO_SERIAL_PORTS));
}

TEST_F(Win32DialogHostTest, AboutBoxRunsOverTheWindowAndEndsWithItsButton) {
    int nResult = 0;
    SeenBox seen;
    m_run.Run([&](HWND hwnd) {
        std::thread answerer([&seen, hwnd] {
            seen = AnswerMessageBox(GetWindowThreadProcessId(hwnd, nullptr), hwnd);
        });
        nResult = m_host.RunAboutBox();
        answerer.join();
    });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(seen.strCaption, ToUtf16(STR_ABOUT_CAPTION));
}

// The preview: pixels read back from the window's client area.
class Win32PreviewTest : public Win32DialogHostTest {
protected:
    static COLORREF PixelAt(HWND hwnd, const RECT& preview, int dx, int dy) {
        HDC hdc = GetDC(hwnd);
        const int x = dx >= 0 ? preview.left + dx : preview.right + dx;
        const int y = dy >= 0 ? preview.top + dy : preview.bottom + dy;
        const COLORREF colour = GetPixel(hdc, x, y);
        ReleaseDC(hwnd, hdc);
        return colour;
    }

    static void ExpectQuadrants(HWND hwnd, const char* pszWhen) {
        const RECT preview = ControlRect(hwnd, IDC_PREVIEW);
        struct Probe {
            int dx;
            int dy;
            COLORREF expected;
        };
        // Negative offsets count from the right and bottom edges. The corners themselves lie
        // on the frame line, which the picture covers.
        const Probe probes[] = {
            {0, 0, TOP_LEFT},     {4, 4, TOP_LEFT},       {-5, 4, TOP_RIGHT},
            {4, -5, BOTTOM_LEFT}, {-5, -5, BOTTOM_RIGHT}, {-1, -1, BOTTOM_RIGHT},
        };
        for (const Probe& probe : probes) {
            const COLORREF actual = PixelAt(hwnd, preview, probe.dx, probe.dy);
            EXPECT_TRUE(IsNear(actual, probe.expected))
                << pszWhen << ", at " << probe.dx << ", " << probe.dy << ": " << Describe(actual)
                << ", expected " << Describe(probe.expected);
        }
    }

    std::vector<std::uint8_t> m_quadrants = ReadTestFile(MORAVIK_QUADRANTS_JPEG);
};

TEST_F(Win32PreviewTest, DrawsThePictureStretchedAndUprightOverTheFrame) {
    m_run.Run([this](HWND hwnd) {
        const RECT preview = ControlRect(hwnd, IDC_PREVIEW);
        // Before any picture: the frame line around the dialog's background. The line is
        // black on Windows and the darkest shadow grey on Wine.
        const COLORREF line = PixelAt(hwnd, preview, 0, 0);
        EXPECT_TRUE(GetRValue(line) == GetGValue(line) && GetGValue(line) == GetBValue(line) &&
                    GetRValue(line) < 128)
            << Describe(line);
        EXPECT_TRUE(IsNear(PixelAt(hwnd, preview, 20, 20), GetSysColor(COLOR_BTNFACE)));

        ASSERT_TRUE(
            m_host.ShowJpeg(m_quadrants.data(), static_cast<std::int32_t>(m_quadrants.size())));
        ExpectQuadrants(hwnd, "on return");
    });
}

TEST_F(Win32PreviewTest, KeepsTheLastPictureThroughRepaintsAndRefusedData) {
    m_run.Run([this](HWND hwnd) {
        ASSERT_TRUE(
            m_host.ShowJpeg(m_quadrants.data(), static_cast<std::int32_t>(m_quadrants.size())));
        // Paint over the preview as if another window had covered it, then have the system
        // repaint the whole window.
        const RECT preview = ControlRect(hwnd, IDC_PREVIEW);
        HDC hdc = GetDC(hwnd);
        HBRUSH hMagenta = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(hdc, &preview, hMagenta);
        DeleteObject(hMagenta);
        ReleaseDC(hwnd, hdc);
        ASSERT_TRUE(IsNear(PixelAt(hwnd, preview, 4, 4), RGB(255, 0, 255)));
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        ExpectQuadrants(hwnd, "after a repaint");

        const std::vector<std::uint8_t> cutShort(m_quadrants.begin(),
                                                 m_quadrants.begin() + m_quadrants.size() / 2);
        EXPECT_FALSE(m_host.ShowJpeg(cutShort.data(), static_cast<std::int32_t>(cutShort.size())));
        EXPECT_FALSE(m_host.ShowJpeg(m_quadrants.data(), 0));
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        ExpectQuadrants(hwnd, "after refused data");
    });
}

}  // namespace
