// What the Win32 host alone does, under Wine: the template's layout, styles and scaling, every
// window command and its default handling, the port list's notifications and dropped width,
// the icons, the UM_ answers, errors shown in a box, and the preview. What both hosts do is
// tested once for both (DialogHostContract.h).
#include <gtest/gtest.h>

// <windows.h> comes first, the others build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HostRun.h"
#include "PictureTestSupport.h"
#include "Win32WindowDriver.h"
#include "app/win32/Win32DialogHost.h"
#include "base/win32/Utf16.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "res/resource.h"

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
        m_host.SetOpenText(STR_CLOSE);  // the wider of the button's two texts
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

TEST_F(Win32DialogHostTest, WindowHasTheTemplatesStylesAndTabOrder) {
    m_run.Run([](HWND hwnd) {
        const auto nStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
        EXPECT_EQ(nStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
        EXPECT_NE(nStyle & WS_SYSMENU, 0u);
        EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

        auto style = [hwnd](int nId) {
            return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(hwnd, nId), GWL_STYLE));
        };
        EXPECT_EQ(style(IDC_PREVIEW) & SS_TYPEMASK, static_cast<DWORD>(SS_BLACKFRAME));
        EXPECT_EQ(
            style(IDC_PORT_LIST) & (CBS_DROPDOWN | CBS_DROPDOWNLIST | CBS_SORT |
                                    CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS),
            static_cast<DWORD>(CBS_DROPDOWN | CBS_SORT | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS));
        EXPECT_EQ(style(IDC_VIDEO) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
        // No push button is a default button.
        EXPECT_EQ(style(IDC_OPEN) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
        EXPECT_EQ(style(IDC_SNAPSHOT) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));

        // Tab goes on in the template's order.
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

// Picked, a rate's item comes as a window command from Windows and as a menu command from
// Wine; both reach the behaviour as the rate picked, and a menu command of another number is
// no rate.
TEST_F(Win32DialogHostTest, ARateItemSentAsAMenuCommandIsTheRatePicked) {
    m_run.Run([this](HWND hwnd) {
        m_host.ShowMenu({{"9600 baud", "3000000 baud"}, std::nullopt, false});
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDM_LINE_RATE_FIRST + IDM_LINE_RATE_STEP, 0), 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDM_LINE_RATE_FIRST + 2 * IDM_LINE_RATE_STEP, 0),
                     0);
    });
    const std::vector<HostEvent> events = m_run.EventsOfBody();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, EDialogMessage::RatePicked);
    EXPECT_EQ(events[0].nParam, 1u);
}

// The window commands of the window's own items reach the behaviour as what the user asked,
// whatever the system put in their low bits; others are no intent of the user's.
TEST_F(Win32DialogHostTest, TheWindowMenusOwnCommandsReachTheBehaviourAsIntents) {
    m_run.Run([this](HWND hwnd) {
        m_host.ShowMenu({{"9600 baud", "115200 baud"}, 0, false});
        for (const WPARAM nCommand :
             {static_cast<WPARAM>(IDM_ABOUT), static_cast<WPARAM>(IDM_ABOUT | 0x3),
              static_cast<WPARAM>(IDM_RECORD_VIDEO), static_cast<WPARAM>(IDM_SHARE_STREAM | 0x1),
              static_cast<WPARAM>(IDM_SAVE_FOLDER),
              static_cast<WPARAM>((IDM_LINE_RATE_FIRST + IDM_LINE_RATE_STEP) | 0x2),
              static_cast<WPARAM>(IDM_LINE_RATE_FIRST + 2 * IDM_LINE_RATE_STEP),
              static_cast<WPARAM>(0x0040)}) {
            SendMessageW(hwnd, WM_SYSCOMMAND, nCommand, 0);
        }
    });
    std::vector<std::pair<EDialogMessage, std::uint32_t>> events;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        events.emplace_back(event.message, event.nParam);
    }
    using E = EDialogMessage;
    EXPECT_EQ(events, (std::vector<std::pair<EDialogMessage, std::uint32_t>>{{E::AboutAsked, 0},
                                                                             {E::AboutAsked, 0},
                                                                             {E::RecordToggled, 0},
                                                                             {E::ShareToggled, 0},
                                                                             {E::FolderAsked, 0},
                                                                             {E::RatePicked, 1}}));
}

// The system's own commands keep the system's handling: Close from the window menu comes to
// the behaviour as the close request, which does not end the dialog by itself.
TEST_F(Win32DialogHostTest, TheSystemsOwnCommandsKeepTheDefaultHandling) {
    m_run.Run([&](HWND hwnd) {
        m_host.ShowMenu({});
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::Close), 1);
        EXPECT_TRUE(IsWindow(hwnd));
    });
}

// Logoff and shutdown reach the behaviour, which has the port and a film end; a session end
// that was called off does not.
TEST_F(Win32DialogHostTest, TheSessionsEndReachesTheBehaviour) {
    m_run.Run([&](HWND hwnd) {
        SendMessageW(hwnd, WM_ENDSESSION, FALSE, 0);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::EndSession), 0);
        SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::EndSession), 1);
        // The Restart Manager, replacing the program's files, asks it to go: as Close.
        SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::EndSession), 1);
        EXPECT_EQ(m_run.CountOfBody(EDialogMessage::Close), 1);
    });
}

// The computer's sleep and waking reach the behaviour; the power's other news does not.
TEST_F(Win32DialogHostTest, SleepAndWakingReachTheBehaviour) {
    m_run.Run([&](HWND hwnd) {
        for (const WPARAM nEvent : {PBT_APMPOWERSTATUSCHANGE, PBT_APMSUSPEND, PBT_APMRESUMESUSPEND,
                                    PBT_APMRESUMEAUTOMATIC}) {
            SendMessageW(hwnd, WM_POWERBROADCAST, nEvent, 0);
        }
    });
    std::vector<EDialogMessage> messages;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        messages.push_back(event.message);
    }
    EXPECT_EQ(messages,
              (std::vector<EDialogMessage>{EDialogMessage::Suspending, EDialogMessage::Resumed}));
}

TEST_F(Win32DialogHostTest, TheWindowIsGoneOnceTheRunHasEnded) {
    m_run.Run([this](HWND) { m_host.EndDialog(1234); }, false);
    EXPECT_EQ(m_host.GetWindow(), nullptr);
}

// The port list's notifications are no clicks: a change of the pick is announced, as its place
// in the list shown, the rest not at all.
TEST_F(Win32DialogHostTest, OfThePortListsNotificationsOnlyAChangedPickIsAnnounced) {
    m_run.Run([this](HWND hwnd) {
        m_host.ShowPorts({"COM1", "COM2"}, std::nullopt, {});
        const HWND hwndList = GetDlgItem(hwnd, IDC_PORT_LIST);
        const auto Notify = [&](WORD nCode) {
            SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PORT_LIST, nCode),
                         reinterpret_cast<LPARAM>(hwndList));
        };
        SendMessageW(hwndList, CB_SETCURSEL, 1, 0);
        for (const WORD nCode : {CBN_SELCHANGE, CBN_DROPDOWN, CBN_EDITCHANGE, CBN_SETFOCUS}) {
            Notify(nCode);
        }
        SendMessageW(hwndList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);  // typed over
        Notify(CBN_EDITCHANGE);
    });
    std::vector<std::pair<EDialogMessage, std::uint32_t>> events;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        events.emplace_back(event.message, event.nParam);
    }
    EXPECT_EQ(events, (std::vector<std::pair<EDialogMessage, std::uint32_t>>{
                          {EDialogMessage::PortPicked, 1}, {EDialogMessage::PortPicked, NO_PORT}}));
}

// The list draws its own lines (to say what each port is) and still looks like an ordinary combo
// box of its font: the field's height and the lines' height are the same.
TEST_F(Win32DialogHostTest, TheOwnerDrawnPortListHasAnOrdinaryListsHeights) {
    m_run.Run([](HWND hwnd) {
        const HWND hwndList = GetDlgItem(hwnd, IDC_PORT_LIST);
        const HWND hwndPlain =
            CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL, 0,
                            0, 100, 100, hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(hwndPlain, nullptr);
        SendMessageW(hwndPlain, WM_SETFONT, SendMessageW(hwndList, WM_GETFONT, 0, 0), FALSE);
        for (const WPARAM nItem : {static_cast<WPARAM>(-1), WPARAM{0}}) {
            EXPECT_EQ(SendMessageW(hwndList, CB_GETITEMHEIGHT, nItem, 0),
                      SendMessageW(hwndPlain, CB_GETITEMHEIGHT, nItem, 0))
                << static_cast<int>(nItem);
        }
        RECT list{};
        RECT plain{};
        GetWindowRect(hwndList, &list);
        GetWindowRect(hwndPlain, &plain);
        EXPECT_EQ(list.bottom - list.top, plain.bottom - plain.top);
        DestroyWindow(hwndPlain);
    });
}

// The box keeps the template's width; the dropped list grows to its longest entry.
TEST_F(Win32DialogHostTest, TheDroppedListIsAsWideAsItsLongestEntry) {
    m_run.Run([this](HWND hwnd) {
        const HWND hwndList = GetDlgItem(hwnd, IDC_PORT_LIST);
        RECT box{};
        GetWindowRect(hwndList, &box);
        m_host.ShowPorts({"COM1"}, std::nullopt, {});
        EXPECT_LE(SendMessageW(hwndList, CB_GETDROPPEDWIDTH, 0, 0), box.right - box.left);
        const std::string strLong = "COM12 (Bluetooth serial link to the camera)";
        m_host.ShowPorts({"COM1", strLong}, std::nullopt, {});
        const HDC hdc = GetDC(hwndList);
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageW(hwndList, WM_GETFONT, 0, 0)));
        SIZE size{};
        const std::wstring strWide = ToUtf16(strLong);
        GetTextExtentPoint32W(hdc, strWide.c_str(), static_cast<int>(strWide.size()), &size);
        ReleaseDC(hwndList, hdc);
        EXPECT_GT(SendMessageW(hwndList, CB_GETDROPPEDWIDTH, 0, 0), size.cx);
        // As the entry reads there, with what the port is, when only those words are new.
        const std::string strListed = strLong + " - USB Serial Port (FTDI)";
        m_host.ShowPorts({"COM1", strLong}, std::nullopt, {"COM1", strListed});
        const HDC hdcListed = GetDC(hwndList);
        SelectObject(hdcListed, reinterpret_cast<HFONT>(SendMessageW(hwndList, WM_GETFONT, 0, 0)));
        const std::wstring strWideListed = ToUtf16(strListed);
        GetTextExtentPoint32W(hdcListed, strWideListed.c_str(),
                              static_cast<int>(strWideListed.size()), &size);
        ReleaseDC(hwndList, hdcListed);
        EXPECT_GT(SendMessageW(hwndList, CB_GETDROPPEDWIDTH, 0, 0), size.cx);
        RECT after{};
        GetWindowRect(hwndList, &after);
        EXPECT_EQ(after.right - after.left, box.right - box.left);
    });
}

TEST_F(Win32DialogHostTest, WindowIconsAndDragIconAreTheApplicationIcon) {
    m_run.Run([](HWND hwnd) {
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

// The width of the window's icon nWhich (ICON_SMALL, the title bar's; ICON_BIG, Alt+Tab's and
// the taskbar's); 0 without one.
int IconWidth(HWND hwnd, WPARAM nWhich) {
    const auto hIcon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, nWhich, 0));
    ICONINFO info{};
    if (hIcon == nullptr || !GetIconInfo(hIcon, &info)) {
        return 0;
    }
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// Moved to a monitor of another scale, the window takes the icon's images for the title bar and
// for Alt+Tab at that scale (each its own image: 20, 24, 32 and 40, 48, 64 pixels), and the dropped
// list keeps room for its scroll bar at that scale beside the longest entry. The system's message
// is sent as Windows sends it, with the window's own rectangle as the suggested one; the common
// scales are each tried, going up and coming back.
TEST_F(Win32DialogHostTest, AChangeOfScaleRedoesTheIconsAndTheDroppedWidth) {
    m_run.Run([this](HWND hwnd) {
        const std::string strLong = "COM12 (Bluetooth serial link to the camera)";
        m_host.ShowPorts({strLong}, std::nullopt, {});
        const HWND hwndList = GetDlgItem(hwnd, IDC_PORT_LIST);
        const UINT nStart = GetDpiForWindow(hwnd);
        const LRESULT nStartWidth = SendMessageW(hwndList, CB_GETDROPPEDWIDTH, 0, 0);
        std::map<UINT, LRESULT> widths;
        for (const UINT nDpi : {nStart * 5 / 4, nStart * 3 / 2, nStart * 2, nStart}) {
            RECT rect{};
            GetWindowRect(hwnd, &rect);
            SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(nDpi, nDpi),
                         reinterpret_cast<LPARAM>(&rect));
            PumpMessages();
            EXPECT_EQ(IconWidth(hwnd, ICON_SMALL), GetSystemMetricsForDpi(SM_CXSMICON, nDpi))
                << nDpi;
            EXPECT_EQ(IconWidth(hwnd, ICON_BIG), GetSystemMetricsForDpi(SM_CXICON, nDpi)) << nDpi;
            EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0)),
                      reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)))
                << nDpi;

            const HDC hdc = GetDC(hwndList);
            const HGDIOBJ hOld = SelectObject(
                hdc, reinterpret_cast<HFONT>(SendMessageW(hwndList, WM_GETFONT, 0, 0)));
            SIZE size{};
            const std::wstring strWide = ToUtf16(strLong);
            GetTextExtentPoint32W(hdc, strWide.c_str(), static_cast<int>(strWide.size()), &size);
            SelectObject(hdc, hOld);
            ReleaseDC(hwndList, hdc);
            widths[nDpi] = SendMessageW(hwndList, CB_GETDROPPEDWIDTH, 0, 0);
            EXPECT_GE(widths[nDpi], size.cx + GetSystemMetricsForDpi(SM_CXVSCROLL, nDpi)) << nDpi;
        }
        EXPECT_GT(widths[nStart * 2], nStartWidth);
        EXPECT_EQ(widths[nStart], nStartWidth);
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

TEST_F(Win32DialogHostTest, AnErrorRaisedInTheBehaviourIsShownAndTheWindowRunsOn) {
    m_run.SetReaction([](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::ClickedSnapshot) {
            throw std::runtime_error("Moravik_0.jpg: 磁盘已满");
        }
    });
    SeenBox seen;
    m_run.Run([&](HWND hwnd) {
        seen = CWin32WindowDriver::AnswerInBoxLoop(hwnd, EBoxAnswer::Ok, [hwnd] {
            SendDlgItemMessageW(hwnd, IDC_SNAPSHOT, BM_CLICK, 0, 0);
        });
        SendDlgItemMessageW(hwnd, IDC_OPEN, BM_CLICK, 0, 0);  // the window goes on
    });
    EXPECT_EQ(seen.strCaption, CWin32WindowDriver::ProgramName());
    EXPECT_EQ(seen.strText, "Moravik_0.jpg: 磁盘已满");
    EXPECT_EQ(seen.icon, EMessageIcon::Stop);
    EXPECT_EQ(m_run.CountOfBody(EDialogMessage::ClickedOpen), 1);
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

// What both window hosts do, tested once for both (DialogHostContract.h).
INSTANTIATE_TYPED_TEST_SUITE_P(Win32DialogHost, DialogHostContract, CWin32WindowDriver);
