#include "app/win32/Win32DialogHost.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "app/win32/FolderChooser.h"
#include "app/win32/MessageBoxes.h"
#include "app/win32/MinimisedIcon.h"
#include "app/win32/Win32AboutBox.h"
#include "app/win32/Win32Error.h"
#include "app/win32/WindowPlacement.h"
#include "base/win32/Utf16.h"
#include "res/Strings.h"
#include "res/resource.h"

namespace {

// The low four bits of a window command are the system's own.
constexpr std::uint32_t SYSCOMMAND_MASK = 0xFFF0;

std::uint32_t RateCommand(std::size_t nIndex) {
    return IDM_LINE_RATE_FIRST + static_cast<std::uint32_t>(nIndex) * IDM_LINE_RATE_STEP;
}

// The icon's image at the size of the system metrics nWidth and nHeight for nDpi, the caller's
// to destroy. Throws when the resources have no icon.
HICON LoadAppIcon(HINSTANCE hInstance, int nWidth, int nHeight, UINT nDpi) {
    const auto hIcon = static_cast<HICON>(LoadImageW(
        hInstance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, GetSystemMetricsForDpi(nWidth, nDpi),
        GetSystemMetricsForDpi(nHeight, nDpi), LR_DEFAULTCOLOR));
    if (hIcon == nullptr) {
        throw LastError("LoadImageW");
    }
    return hIcon;
}

HICON LoadSmallIcon(HINSTANCE hInstance, UINT nDpi) {
    return LoadAppIcon(hInstance, SM_CXSMICON, SM_CYSMICON, nDpi);
}

HICON LoadBigIcon(HINSTANCE hInstance, UINT nDpi) {
    return LoadAppIcon(hInstance, SM_CXICON, SM_CYICON, nDpi);
}

}  // namespace

CWin32DialogHost::CWin32DialogHost(HINSTANCE hInstance)
    : m_hInstance(hInstance),
      m_pSmallIcon(LoadSmallIcon(hInstance, GetDpiForSystem())),
      m_pBigIcon(LoadBigIcon(hInstance, GetDpiForSystem())) {}

int CWin32DialogHost::RunModal(IDialogHandler& handler) {
    m_pHandler = &handler;
    // -1 when the window cannot be created: the run then ends at once, without a message.
    const INT_PTR nResult =
        DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                        &CWin32DialogHost::DialogProc, reinterpret_cast<LPARAM>(this));
    m_pHandler = nullptr;
    m_hwnd.store(nullptr);
    return static_cast<int>(nResult);
}

// The one way in from the system: no exception goes back out.
INT_PTR CALLBACK CWin32DialogHost::DialogProc(HWND hwnd, UINT nMessage, WPARAM wParam,
                                              LPARAM lParam) {
    // The list asks while it is made, before the dialog's font reaches it.
    if (nMessage == WM_MEASUREITEM && wParam == IDC_PORT_LIST) {
        MeasurePortList(hwnd, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (nMessage == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        reinterpret_cast<CWin32DialogHost*>(lParam)->m_hwnd.store(hwnd);
    }
    auto* pHost = reinterpret_cast<CWin32DialogHost*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (pHost == nullptr) {
        return FALSE;  // the font and the frame come before WM_INITDIALOG
    }
    try {
        return pHost->HandleMessage(nMessage, wParam, lParam);
    } catch (const std::exception& e) {
        ShowErrorBox(hwnd, e.what());
    } catch (...) {
        ShowErrorBox(hwnd, "Unknown error.");
    }
    return TRUE;  // an event whose handling failed counts as handled
}

INT_PTR CWin32DialogHost::HandleMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = m_hwnd.load();
    switch (nMessage) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND:
            // Wine sends a submenu's item of the window menu as a menu command, Windows as a
            // window command: both reach the behaviour as the window command.
            if (lParam == 0 && HIWORD(wParam) == 0 && LOWORD(wParam) >= RateCommand(0) &&
                LOWORD(wParam) < RateCommand(m_nRates)) {
                return OnSysCommand(LOWORD(wParam));
            }
            return OnCommand(LOWORD(wParam), HIWORD(wParam));
        case WM_SYSCOMMAND:
            return OnSysCommand(static_cast<std::uint32_t>(wParam));
        case WM_CLOSE:
            Dispatch(EDialogMessage::Close, 0);
            return TRUE;
        case WM_ENDSESSION:
            // Logoff or shutdown goes on: the process may end as soon as this returns. The
            // Restart Manager (an installer replacing our files) asks the program itself to
            // go: the window closes as on Close.
            if (wParam != FALSE) {
                Dispatch((static_cast<DWORD>(lParam) & ENDSESSION_CLOSEAPP) != 0
                             ? EDialogMessage::Close
                             : EDialogMessage::EndSession,
                         0);
            }
            return TRUE;
        case WM_POWERBROADCAST:
            return OnPowerBroadcast(wParam);
        case UM_PORT_RECEIVE:
            Dispatch(EDialogMessage::PortReceive, static_cast<std::uint32_t>(wParam));
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 1);
            return TRUE;
        case UM_PORT_OPENED:
            Dispatch(EDialogMessage::PortOpened, static_cast<std::uint32_t>(wParam));
            return TRUE;
        case WM_TIMER:
            return OnTimer(wParam);
        case WM_DEVICECHANGE:
            return OnDeviceChange(wParam, lParam);
        case WM_PAINT:
            if (IsIconic(hwnd)) {
                PaintMinimisedIcon(hwnd, m_pBigIcon.get());
                return TRUE;
            }
            return FALSE;  // the dialog's own painting; the preview paints itself
        case WM_DRAWITEM:
            if (wParam != IDC_PORT_LIST) {
                return FALSE;
            }
            DrawPortEntry(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_pBigIcon.get());
        case WM_DPICHANGED:
            return OnDpiChanged(LOWORD(wParam));
        case UM_DPI_SETTLED:
            OnDpiSettled();
            return TRUE;
        case WM_NCDESTROY:
            m_hwnd.store(nullptr);
            return FALSE;
        default:
            return FALSE;
    }
}

// WM_INITDIALOG gives the focus to the first control that takes it, the port list.
INT_PTR CWin32DialogHost::OnInitDialog() {
    // A window that opens on a monitor of another scale than the main one is laid out for it.
    if (const UINT nDpi = GetDpiForWindow(m_hwnd.load()); nDpi != 0 && nDpi != m_nDpi) {
        m_nDpi = nDpi;
        m_pSmallIcon.reset(LoadSmallIcon(m_hInstance, m_nDpi));
        m_pBigIcon.reset(LoadBigIcon(m_hInstance, m_nDpi));
    }
    m_preview.Attach(Control(IDC_PREVIEW));
    const HWND hwnd = m_hwnd.load();
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_pBigIcon.get()));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_pSmallIcon.get()));
    SendMessageW(Control(IDC_PROGRESS), PBM_SETRANGE32, 0, 100);
    Dispatch(EDialogMessage::InitDialog, 0);
    CentreWindow(m_hwnd.load(), nullptr);
    return TRUE;
}

// The dialog keys end the dialog directly; the close request goes through WM_CLOSE.
INT_PTR CWin32DialogHost::OnCommand(WORD nId, WORD nCode) {
    if (nId == IDOK || nId == IDCANCEL) {
        EndDialog(nId);
        return TRUE;
    }
    // CBN_SELCHANGE comes for the user's pick alone, not for CB_SETCURSEL; typing into the
    // field changes the pick too.
    if (nId == IDC_PORT_LIST && (nCode == CBN_SELCHANGE || nCode == CBN_EDITCHANGE)) {
        ReportPick();
        return TRUE;
    }
    if (nCode != BN_CLICKED) {
        return FALSE;
    }
    switch (nId) {
        case IDC_OPEN:
            Dispatch(EDialogMessage::ClickedOpen, 0);
            return TRUE;
        case IDC_SNAPSHOT:
            Dispatch(EDialogMessage::ClickedSnapshot, 0);
            return TRUE;
        case IDC_VIDEO:  // the box has toggled its tick already
            Dispatch(EDialogMessage::ClickedVideo,
                     SendMessageW(Control(IDC_VIDEO), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
            return TRUE;
        default:
            return FALSE;
    }
}

// FALSE lets the dialog manager carry out the system's own commands with the message's own
// parameters (the mouse position of a move, the key of a menu key).
INT_PTR CWin32DialogHost::OnSysCommand(std::uint32_t nCommand) {
    const std::uint32_t nItem = nCommand & SYSCOMMAND_MASK;
    if (!m_bMenuMade) {
        return FALSE;
    }
    if (nItem == IDM_ABOUT) {
        Dispatch(EDialogMessage::AboutAsked, 0);
    } else if (nItem == IDM_RECORD_VIDEO) {
        Dispatch(EDialogMessage::RecordToggled, 0);
    } else if (nItem == IDM_SHARE_STREAM) {
        Dispatch(EDialogMessage::ShareToggled, 0);
    } else if (nItem == IDM_SAVE_FOLDER) {
        Dispatch(EDialogMessage::FolderAsked, 0);
    } else if (nItem >= RateCommand(0) && nItem < RateCommand(m_nRates)) {
        Dispatch(EDialogMessage::RatePicked, (nItem - RateCommand(0)) / IDM_LINE_RATE_STEP);
    } else {
        return FALSE;
    }
    return TRUE;
}

void CWin32DialogHost::Dispatch(EDialogMessage message, std::uint32_t nParam) {
    if (m_pHandler != nullptr) {
        m_pHandler->OnMessage(message, nParam);
    }
}

INT_PTR CWin32DialogHost::OnTimer(UINT_PTR nTimerId) {
    if (nTimerId < FIRST_CAPTURE_TIMER_ID || nTimerId >= FIRST_CAPTURE_TIMER_ID + CAPTURE_TIMERS) {
        return FALSE;
    }
    KillTimer(m_hwnd.load(), nTimerId);  // one tick per start
    Dispatch(EDialogMessage::CaptureTimer,
             static_cast<std::uint32_t>(nTimerId - FIRST_CAPTURE_TIMER_ID));
    return TRUE;
}

// A top-level window hears of every port that comes or goes without asking (DBT_DEVTYP_PORT);
// a driver that tells only that the device tree changed sends DBT_DEVNODES_CHANGED. Queries
// (may this device be removed?) take the default answer. A removal that names a port is told
// first, so the link it carried is lost before the list drops it.
INT_PTR CWin32DialogHost::OnDeviceChange(WPARAM nEvent, LPARAM lParam) {
    if (nEvent != DBT_DEVICEARRIVAL && nEvent != DBT_DEVICEREMOVECOMPLETE &&
        nEvent != DBT_DEVNODES_CHANGED) {
        return FALSE;
    }
    const auto* pHeader = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (nEvent == DBT_DEVICEREMOVECOMPLETE && pHeader != nullptr &&
        pHeader->dbch_devicetype == DBT_DEVTYP_PORT) {
        const auto* pPort = reinterpret_cast<const DEV_BROADCAST_PORT_W*>(pHeader);
        Dispatch(EDialogMessage::PortRemoved, PlaceOfEntry(m_shownPorts, ToUtf8(pPort->dbcp_name)));
    }
    Dispatch(EDialogMessage::PortsChanged, 0);
    SetWindowLongPtrW(m_hwnd.load(), DWLP_MSGRESULT, TRUE);
    return TRUE;
}

// Windows sends suspend before the computer sleeps and, whoever woke it, resume-automatic
// after; the other events (battery, power settings) are not ours.
INT_PTR CWin32DialogHost::OnPowerBroadcast(WPARAM nEvent) {
    if (nEvent == PBT_APMSUSPEND) {
        Dispatch(EDialogMessage::Suspending, 0);
    } else if (nEvent == PBT_APMRESUMEAUTOMATIC) {
        Dispatch(EDialogMessage::Resumed, 0);
    } else {
        return FALSE;
    }
    SetWindowLongPtrW(m_hwnd.load(), DWLP_MSGRESULT, TRUE);
    return TRUE;
}

// FALSE: the dialog manager goes on to scale the window, its font and its controls and to move
// it to the rectangle the system suggests.
INT_PTR CWin32DialogHost::OnDpiChanged(UINT nDpi) {
    m_nDpi = nDpi;
    PostMessageW(m_hwnd.load(), UM_DPI_SETTLED, 0, 0);
    return FALSE;
}

// Each icon is replaced only where the window shows it; the old one goes once the window has let
// go of it.
void CWin32DialogHost::OnDpiSettled() {
    const HWND hwnd = m_hwnd.load();
    const auto replace = [hwnd](WPARAM nWhich, auto& pShown, HICON hNew) {
        std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer> pIcon(hNew);
        if (reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, nWhich, 0)) == pShown.get()) {
            SendMessageW(hwnd, WM_SETICON, nWhich, reinterpret_cast<LPARAM>(pIcon.get()));
        }
        pShown = std::move(pIcon);
    };
    replace(ICON_SMALL, m_pSmallIcon, LoadSmallIcon(m_hInstance, m_nDpi));
    replace(ICON_BIG, m_pBigIcon, LoadBigIcon(m_hInstance, m_nDpi));
    FitPortListHeights(Control(IDC_PORT_LIST));
    FitDroppedWidth(Control(IDC_PORT_LIST));
}

// A failed post means the window has gone; no bytes are left behind then.
void CWin32DialogHost::PostPortReceive(std::int32_t nPort) {
    const HWND hwnd = m_hwnd.load();
    if (hwnd != nullptr) {
        PostMessageW(hwnd, UM_PORT_RECEIVE, static_cast<WPARAM>(nPort), 0);
    }
}

// A failed post means the window has gone.
void CWin32DialogHost::PostPortOpened(std::int32_t nPort) {
    const HWND hwnd = m_hwnd.load();
    if (hwnd != nullptr) {
        PostMessageW(hwnd, UM_PORT_OPENED, static_cast<WPARAM>(nPort), 0);
    }
}

// The system raises a delay below USER_TIMER_MINIMUM to it; WM_TIMER comes after input and
// painting, whatever the delay.
void CWin32DialogHost::StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) {
    if (SetTimer(m_hwnd.load(), TimerId(timer), static_cast<UINT>(delay.count()), nullptr) == 0) {
        throw LastError("SetTimer");
    }
}

void CWin32DialogHost::StopTimer(ECaptureTimer timer) {
    KillTimer(m_hwnd.load(), TimerId(timer));
}

// The system takes posted messages before input and painting; this is what a drain yields to.
bool CWin32DialogHost::IsOtherWorkWaiting() {
    return HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) != 0;
}

bool CWin32DialogHost::ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) {
    return m_preview.ShowJpeg(pData, nLength);
}

void CWin32DialogHost::SetProgressPos(std::int32_t nPos) {
    SendDlgItemMessageW(m_hwnd.load(), IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(nPos), 0);
}

void CWin32DialogHost::EndDialog(int nResult) {
    if (!::EndDialog(m_hwnd.load(), nResult)) {
        throw LastError("EndDialog");
    }
}

void CWin32DialogHost::EndWindow() {
    EndDialog(IDCANCEL);
}

HMENU CWin32DialogHost::SystemMenu() const {
    return GetSystemMenu(m_hwnd.load(), FALSE);
}

void CWin32DialogHost::AppendMenuItem(HMENU hMenu, UINT nFlags, UINT_PTR nId,
                                      const std::string& strText) {
    if (!AppendMenuW(hMenu, nFlags, nId, ToUtf16(strText).c_str())) {
        throw LastError("AppendMenuW");
    }
}

// The rates' items send WM_SYSCOMMAND as the window menu's own do; the menu destroys the
// submenu with itself.
void CWin32DialogHost::CreateMenu(const std::vector<std::string>& rates) {
    const HMENU hMenu = SystemMenu();
    const HMENU hRates = CreatePopupMenu();
    if (hRates == nullptr) {
        throw LastError("CreatePopupMenu");
    }
    try {
        for (std::size_t n = 0; n < rates.size(); ++n) {
            AppendMenuItem(hRates, MF_STRING, RateCommand(n), rates[n]);
        }
        AppendMenuItem(hMenu, MF_SEPARATOR, 0, "");
        AppendMenuItem(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hRates), STR_LINE_RATE_MENU);
    } catch (...) {
        DestroyMenu(hRates);
        throw;
    }
    m_hRateMenu = hRates;
    m_nRates = rates.size();
    AppendMenuItem(hMenu, MF_STRING, IDM_RECORD_VIDEO, STR_RECORD_VIDEO_MENU);
    AppendMenuItem(hMenu, MF_STRING, IDM_SHARE_STREAM, STR_SHARE_STREAM_MENU);
    AppendMenuItem(hMenu, MF_STRING, IDM_SAVE_FOLDER, STR_SAVE_FOLDER_MENU);
    if (const std::string strAbout = STR_ABOUT_MENU; !strAbout.empty()) {
        AppendMenuItem(hMenu, MF_STRING, IDM_ABOUT, strAbout);
    }
}

// CheckMenuRadioItem refuses a command outside the range, so no rate chosen unchecks them one
// by one.
void CWin32DialogHost::ShowMenu(const WindowMenu& menu) {
    const HMENU hMenu = SystemMenu();
    if (hMenu == nullptr) {
        return;
    }
    if (!m_bMenuMade) {
        m_bMenuMade = true;
        CreateMenu(menu.rates);
    }
    if (m_nRates > 0) {
        if (menu.nChosenRate && *menu.nChosenRate < m_nRates) {
            CheckMenuRadioItem(m_hRateMenu, RateCommand(0), RateCommand(m_nRates - 1),
                               RateCommand(*menu.nChosenRate), MF_BYCOMMAND);
        } else {
            for (std::size_t n = 0; n < m_nRates; ++n) {
                ::CheckMenuItem(m_hRateMenu, RateCommand(n), MF_BYCOMMAND | MF_UNCHECKED);
            }
        }
    }
    ::CheckMenuItem(hMenu, IDM_RECORD_VIDEO,
                    MF_BYCOMMAND | (menu.bRecord ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(hMenu, IDM_SHARE_STREAM,
                    MF_BYCOMMAND | (menu.bShare ? MF_CHECKED : MF_UNCHECKED));
}

// The list's own entries are changed only where they differ, so that text typed into the field
// stays while nothing is picked, and a pick the user sees does not blink.
void CWin32DialogHost::ShowPorts(const std::vector<std::string>& entries,
                                 std::optional<std::size_t> nSelected,
                                 const std::vector<std::string>& listed) {
    const bool bListedChanged = listed != m_shownListed;
    m_shownPorts = entries;
    m_shownListed = listed;
    std::vector<std::string> missing = entries;
    const HWND hwndList = Control(IDC_PORT_LIST);
    for (int i = static_cast<int>(SendMessageW(hwndList, CB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
        const auto it = std::find(missing.begin(), missing.end(), GetPortEntryText(i));
        if (it == missing.end()) {
            RemovePortEntry(i);
        } else {
            missing.erase(it);
        }
    }
    for (const std::string& strEntry : missing) {
        AddPortEntry(strEntry);
    }
    if (bListedChanged) {
        FitDroppedWidth(hwndList);
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        if (GetComboBoxInfo(hwndList, &info)) {
            InvalidateRect(info.hwndList, nullptr, TRUE);  // a dropped list shows the new words
        }
    }
    int nWanted = -1;
    if (nSelected && *nSelected < entries.size()) {
        const LRESULT nFound =
            SendMessageW(hwndList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(ToUtf16(entries[*nSelected]).c_str()));
        nWanted = nFound == CB_ERR ? -1 : static_cast<int>(nFound);
    }
    if (GetPortSelection() != nWanted) {
        SelectPortEntry(nWanted);
    }
    m_nReportedPick = PickedPlace();
}

std::uint32_t CWin32DialogHost::PickedPlace() {
    const int nIndex = GetPortSelection();
    if (nIndex < 0) {
        return NO_PORT;
    }
    return PlaceOfEntry(m_shownPorts, GetPortEntryText(nIndex));
}

// Typing goes on for every key: only a change of the pick is news.
void CWin32DialogHost::ReportPick() {
    const std::uint32_t nPlace = PickedPlace();
    if (nPlace != m_nReportedPick) {
        m_nReportedPick = nPlace;
        Dispatch(EDialogMessage::PortPicked, nPlace);
    }
}

void CWin32DialogHost::AddPortEntry(const std::string& strText) {
    const LRESULT nIndex = SendMessageW(Control(IDC_PORT_LIST), CB_ADDSTRING, 0,
                                        reinterpret_cast<LPARAM>(ToUtf16(strText).c_str()));
    if (nIndex == CB_ERR || nIndex == CB_ERRSPACE) {
        throw std::runtime_error("CB_ADDSTRING: the port list cannot take \"" + strText + "\".");
    }
    FitDroppedWidth(Control(IDC_PORT_LIST));
}

void CWin32DialogHost::FitDroppedWidth(HWND hwndList) {
    const HDC hdc = GetDC(hwndList);
    if (hdc == nullptr) {
        return;  // the list keeps the width it has: every entry is still in it
    }
    const HGDIOBJ hOldFont =
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageW(hwndList, WM_GETFONT, 0, 0)));
    int nWidest = 0;
    const LRESULT nCount = SendMessageW(hwndList, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i) {
        const std::wstring strText = ToUtf16(GetPortListedText(i));
        SIZE size{};
        if (GetTextExtentPoint32W(hdc, strText.c_str(), static_cast<int>(strText.size()), &size)) {
            nWidest = std::max(nWidest, static_cast<int>(size.cx));
        }
    }
    SelectObject(hdc, hOldFont);
    ReleaseDC(hwndList, hdc);
    // Room for the list's border and the scroll bar beside the text, at the window's scale.
    const int nWidth = nWidest + 2 * GetSystemMetricsForDpi(SM_CXEDGE, m_nDpi) +
                       GetSystemMetricsForDpi(SM_CXVSCROLL, m_nDpi) +
                       2 * GetSystemMetricsForDpi(SM_CXFIXEDFRAME, m_nDpi);
    // Wine's list takes a width only at least as wide as the dropped list is now: it is brought
    // back to the box's first (any width below the box's does that, on Windows too), so it can
    // narrow when the scale goes down.
    SendMessageW(hwndList, CB_SETDROPPEDWIDTH, 1, 0);
    SendMessageW(hwndList, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(nWidth), 0);
}

// An index past the end selects nothing and empties the edit field. Windows does that for any
// such index, Wine only for -1, so every index outside the list is sent as -1; CB_ERR is then
// the expected answer.
void CWin32DialogHost::SelectPortEntry(int nIndex) {
    const HWND hwndList = Control(IDC_PORT_LIST);
    const LRESULT nCount = SendMessageW(hwndList, CB_GETCOUNT, 0, 0);
    const int nSelect = nIndex >= 0 && nIndex < nCount ? nIndex : -1;
    SendMessageW(hwndList, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0);
}

int CWin32DialogHost::GetPortSelection() {
    const LRESULT nIndex = SendMessageW(Control(IDC_PORT_LIST), CB_GETCURSEL, 0, 0);
    return nIndex == CB_ERR ? -1 : static_cast<int>(nIndex);
}

std::string CWin32DialogHost::GetPortListedText(int nIndex) {
    const std::string strEntry = GetPortEntryText(nIndex);
    const auto nPlace = static_cast<std::size_t>(
        std::find(m_shownPorts.begin(), m_shownPorts.end(), strEntry) - m_shownPorts.begin());
    return nPlace < m_shownListed.size() ? m_shownListed[nPlace] : strEntry;
}

// hwnd is the list, or while the list is made the dialog, whose font the list is about to get.
// An ordinary combo box's field holds a line of the font and a border of 3 pixels around it, its
// list's lines the font's height.
void CWin32DialogHost::MeasurePortList(HWND hwnd, MEASUREITEMSTRUCT* pMeasure) {
    const HDC hdc = GetDC(hwnd);
    if (hdc == nullptr) {
        return;  // the list keeps the heights it proposed
    }
    const HGDIOBJ hOldFont =
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(hdc, &metrics)) {
        pMeasure->itemHeight = static_cast<UINT>(
            pMeasure->itemID == static_cast<UINT>(-1) ? metrics.tmHeight - 2 : metrics.tmHeight);
    }
    SelectObject(hdc, hOldFont);
    ReleaseDC(hwnd, hdc);
}

// The dialog manager gives the list a font of the new scale, but an owner-drawn list keeps the
// heights it measured when it was made.
void CWin32DialogHost::FitPortListHeights(HWND hwndList) {
    for (const UINT nItem : {static_cast<UINT>(-1), 0U}) {
        MEASUREITEMSTRUCT measure{};
        measure.itemID = nItem;
        measure.itemHeight = static_cast<UINT>(
            SendMessageW(hwndList, CB_GETITEMHEIGHT, static_cast<WPARAM>(nItem), 0));
        MeasurePortList(hwndList, &measure);
        SendMessageW(hwndList, CB_SETITEMHEIGHT, static_cast<WPARAM>(nItem),
                     static_cast<LPARAM>(measure.itemHeight));
    }
}

// The system's colours for a list's lines, and its focus rectangle; the field is the edit
// control's and never drawn here.
void CWin32DialogHost::DrawPortEntry(const DRAWITEMSTRUCT& draw) {
    if (draw.itemID == static_cast<UINT>(-1)) {
        return;  // an empty list has no line to draw
    }
    const bool bSelected = (draw.itemState & ODS_SELECTED) != 0;
    FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF nOldColour =
        SetTextColor(draw.hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int nOldMode = SetBkMode(draw.hDC, TRANSPARENT);
    const std::wstring strText = ToUtf16(GetPortListedText(static_cast<int>(draw.itemID)));
    RECT rect = draw.rcItem;
    rect.left += GetSystemMetricsForDpi(SM_CXEDGE, m_nDpi);
    DrawTextW(draw.hDC, strText.c_str(), static_cast<int>(strText.size()), &rect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetBkMode(draw.hDC, nOldMode);
    SetTextColor(draw.hDC, nOldColour);
    if ((draw.itemState & ODS_FOCUS) != 0) {
        DrawFocusRect(draw.hDC, &draw.rcItem);
    }
}

std::string CWin32DialogHost::GetPortEntryText(int nIndex) {
    const HWND hwndList = Control(IDC_PORT_LIST);
    const LRESULT nLength = SendMessageW(hwndList, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0);
    if (nLength == CB_ERR) {
        throw std::invalid_argument("The port list has no entry " + std::to_string(nIndex) + ".");
    }
    std::wstring strText(static_cast<std::size_t>(nLength) + 1, L'\0');
    const LRESULT nCopied = SendMessageW(hwndList, CB_GETLBTEXT, static_cast<WPARAM>(nIndex),
                                         reinterpret_cast<LPARAM>(strText.data()));
    strText.resize(nCopied == CB_ERR ? 0 : static_cast<std::size_t>(nCopied));
    return ToUtf8(strText);
}

// The list box moves the selection with its entry; a selected entry removed leaves the field
// showing its text, which goes with the selection.
void CWin32DialogHost::RemovePortEntry(int nIndex) {
    const HWND hwndList = Control(IDC_PORT_LIST);
    const LRESULT nSelected = SendMessageW(hwndList, CB_GETCURSEL, 0, 0);
    if (SendMessageW(hwndList, CB_DELETESTRING, static_cast<WPARAM>(nIndex), 0) == CB_ERR) {
        throw std::invalid_argument("The port list has no entry " + std::to_string(nIndex) + ".");
    }
    if (nSelected == nIndex) {
        SendMessageW(hwndList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    } else if (nSelected > nIndex && SendMessageW(hwndList, CB_GETCURSEL, 0, 0) != nSelected - 1) {
        SendMessageW(hwndList, CB_SETCURSEL, static_cast<WPARAM>(nSelected - 1), 0);
    }
    FitDroppedWidth(hwndList);
}

void CWin32DialogHost::SetWindowTitle(const std::string& strTitle) {
    if (!SetWindowTextW(m_hwnd.load(), ToUtf16(strTitle).c_str())) {
        throw LastError("SetWindowTextW");
    }
}

void CWin32DialogHost::SetOpenText(const std::string& strText) {
    if (!SetWindowTextW(Control(IDC_OPEN), ToUtf16(strText).c_str())) {
        throw LastError("SetWindowTextW");
    }
}

HWND CWin32DialogHost::Control(int nControlId) const {
    const HWND hwndControl = GetDlgItem(m_hwnd.load(), nControlId);
    if (hwndControl == nullptr) {
        throw std::invalid_argument("The main window has no control " + std::to_string(nControlId) +
                                    ".");
    }
    return hwndControl;
}

void CWin32DialogHost::ShowMessageBox(const std::string& strText, EMessageIcon icon) {
    UINT nIcon = 0;
    if (icon == EMessageIcon::Exclamation) {
        nIcon = MB_ICONEXCLAMATION;
    } else if (icon == EMessageIcon::Stop) {
        nIcon = MB_ICONSTOP;
    }
    ShowAppMessageBox(m_hwnd.load(), strText, nIcon);
}

int CWin32DialogHost::RunAboutBox() {
    CWin32AboutBox about(m_hInstance, m_hwnd.load());
    return about.RunModal();
}

std::optional<std::string> CWin32DialogHost::ChooseFolder(const std::string& strTitle,
                                                          const std::string& strCurrent) {
    return ChooseFolderDialog(m_hwnd.load(), strTitle, strCurrent);
}
