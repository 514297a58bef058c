// The main window on plain Win32: the dialog IDD_MAIN from the program's resources, which the
// window behaviour runs in.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/win32/PreviewControl.h"
#include "ui/IDialogHost.h"

// The window's private messages, in the range Windows leaves to applications (WM_USER's belongs
// to the window class, here the system's dialog class).
// Posted by PostPortReceive: wParam the port number, lParam 0; handled with the result 1.
inline constexpr UINT UM_PORT_RECEIVE = WM_APP + 618;
// Posted by PostPortOpened: wParam the port number, lParam 0.
inline constexpr UINT UM_PORT_OPENED = WM_APP + 620;
// Posted to itself on WM_DPICHANGED, so that what depends on the scale is redone after the
// dialog manager has given the controls their fonts for it. wParam and lParam 0.
inline constexpr UINT UM_DPI_SETTLED = WM_APP + 621;
// The window's timers are the capture pipeline's, one identifier each from this one on, in the
// order of ECaptureTimer.
inline constexpr UINT_PTR FIRST_CAPTURE_TIMER_ID = 1;
inline constexpr UINT_PTR CAPTURE_TIMERS = CAPTURE_TIMER_COUNT;
inline constexpr UINT_PTR TimerId(ECaptureTimer timer) {
    return FIRST_CAPTURE_TIMER_ID + static_cast<UINT_PTR>(timer);
}

// Every event goes to the handler of the running RunModal: the button clicks, the port list's
// pick, the window menu's own items as intents (the system's items stay the system's), the
// close request (the behaviour ends the dialog itself), the posted receive notifications and
// the capture timers' ticks, and the system's word that devices came or went (WM_DEVICECHANGE),
// as PortsChanged (a removal that names a port as PortRemoved first), and that the computer
// sleeps or woke (WM_POWERBROADCAST) as Suspending and Resumed.
// Enter (when the focus is not on a push button) ends the dialog with IDOK and Esc with
// IDCANCEL, without the close handling. No exception leaves our code for the system's: one
// dispatch catches it and shows it in a stop-icon box. The resources come from hInstance.
// Window thread only, except PostPortReceive and PostPortOpened.
class CWin32DialogHost final : public IDialogHost {
public:
    // Loads the icon IDI_APP; throws when it is not in the resources.
    explicit CWin32DialogHost(HINSTANCE hInstance = GetModuleHandleW(nullptr));
    CWin32DialogHost(const CWin32DialogHost&) = delete;
    CWin32DialogHost& operator=(const CWin32DialogHost&) = delete;

    // ICaptureThread. Any thread: posts UM_PORT_RECEIVE, UM_PORT_OPENED; neither calls the
    // handler directly. The timers are the window's (TimerId).
    void PostPortReceive(std::int32_t nPort) override;
    void PostPortOpened(std::int32_t nPort) override;
    void StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) override;
    void StopTimer(ECaptureTimer timer) override;
    Clock::time_point Now() override { return Clock::now(); }
    bool IsOtherWorkWaiting() override;
    // ICaptureView
    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) override;
    void SetProgressPos(std::int32_t nPos) override;

    // IDialogHost
    int RunModal(IDialogHandler& handler) override;
    // Ends as the close button's handling does, with IDCANCEL.
    void EndWindow() override;
    void ShowPorts(const std::vector<std::string>& entries, std::optional<std::size_t> nSelected,
                   const std::vector<std::string>& listed) override;
    void ShowMenu(const WindowMenu& menu) override;
    void SetOpenText(const std::string& strText) override;
    void SetWindowTitle(const std::string& strTitle) override;
    void ShowMessageBox(const std::string& strText, EMessageIcon icon) override;
    int RunAboutBox() override;
    std::optional<std::string> ChooseFolder(const std::string& strTitle,
                                            const std::string& strCurrent) override;

    // Ends the modal run with nResult (what Enter, Esc and the close handling do).
    void EndDialog(int nResult);

    // The port list's entries by index, in the list's own order (sorted as text).
    // An index past the end selects nothing and empties the edit field.
    void SelectPortEntry(int nIndex);
    // The selected entry's index, or -1 when none is selected.
    int GetPortSelection();
    // Throws std::invalid_argument for an index outside the list.
    std::string GetPortEntryText(int nIndex);
    // How the entry at nIndex reads in the dropped list: its listed text from ShowPorts, or the
    // entry itself. Throws as GetPortEntryText.
    std::string GetPortListedText(int nIndex);

    // The running dialog's window; nullptr outside RunModal.
    HWND GetWindow() const { return m_hwnd.load(); }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT nMessage, WPARAM wParam, LPARAM lParam);
    INT_PTR OnInitDialog();
    INT_PTR OnCommand(WORD nId, WORD nCode);
    // The window commands of our own menu items reach the behaviour as its intents; others
    // are the dialog manager's.
    INT_PTR OnSysCommand(std::uint32_t nCommand);
    void Dispatch(EDialogMessage message, std::uint32_t nParam);
    void CreateMenu(const std::vector<std::string>& rates);
    void AppendMenuItem(HMENU hMenu, UINT nFlags, UINT_PTR nId, const std::string& strText);
    void AddPortEntry(const std::string& strText);
    void RemovePortEntry(int nIndex);
    // Tells the behaviour what the list shows picked now, when the user has changed it.
    void ReportPick();
    // The list's pick as a place in m_shownPorts, or NO_PORT.
    std::uint32_t PickedPlace();
    // The control with that identifier; throws std::invalid_argument when there is none.
    HWND Control(int nControlId) const;
    HMENU SystemMenu() const;
    // The dropped list is as wide as its longest entry, whatever the box's width.
    void FitDroppedWidth(HWND hwndList);
    // The list draws its entries itself, to show each as its listed text while the field and
    // the pick keep the entry: an ordinary combo box's heights for hwndList's font.
    static void MeasurePortList(HWND hwndList, MEASUREITEMSTRUCT* pMeasure);
    void FitPortListHeights(HWND hwndList);
    void DrawPortEntry(const DRAWITEMSTRUCT& draw);
    // A move to a monitor of another scale: the window's icons and the dropped list's width
    // are redone for nDpi once the dialog manager has scaled the window (UM_DPI_SETTLED).
    INT_PTR OnDpiChanged(UINT nDpi);
    void OnDpiSettled();
    INT_PTR OnTimer(UINT_PTR nTimerId);
    INT_PTR OnDeviceChange(WPARAM nEvent, LPARAM lParam);
    INT_PTR OnPowerBroadcast(WPARAM nEvent);

    HINSTANCE m_hInstance;
    HMENU m_hRateMenu = nullptr;  // the window menu's, owned by it; nullptr until it is made
    std::size_t m_nRates = 0;     // its items
    bool m_bMenuMade = false;
    std::vector<std::string> m_shownPorts;    // as ShowPorts last gave them
    std::vector<std::string> m_shownListed;   // and how they read in the dropped list
    std::uint32_t m_nReportedPick = NO_PORT;  // the pick the behaviour knows of
    struct IconDestroyer {
        void operator()(HICON hIcon) const { DestroyIcon(hIcon); }
    };
    // The icon's own small image for the title bar at the window's scale, rather than the big
    // one shrunk.
    std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer> m_pSmallIcon;
    // And its own image at the big icon's size (Alt+Tab, the taskbar, the minimised window).
    std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer> m_pBigIcon;
    // The scale the window is laid out for: the system's until the window says otherwise.
    UINT m_nDpi = GetDpiForSystem();
    std::atomic<HWND> m_hwnd{nullptr};     // read by the port's reader thread
    IDialogHandler* m_pHandler = nullptr;  // set while RunModal runs
    CPreviewControl m_preview;
};
