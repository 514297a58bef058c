// The main window on plain Win32: the dialog IDD_MAIN from the program's resources, which the
// window behaviour runs in.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/win32/PreviewControl.h"
#include "serial/WakeRule.h"
#include "ui/IDialogHost.h"

// The window's private messages, in the range Windows leaves to applications (WM_USER's belongs
// to the window class, here the system's dialog class).
// Posted by PostPortReceive: wParam the port number, lParam 0; handled with the result 1.
inline constexpr UINT UM_PORT_RECEIVE = WM_APP + 618;
// Posted to itself by the window: the bar takes the recorded position over once the running
// drain is done, still inside the same wake-up.
inline constexpr UINT UM_PROGRESS_TAKE_OVER = WM_APP + 619;
// Posted by PostPortOpened: wParam the port number, lParam 0.
inline constexpr UINT UM_PORT_OPENED = WM_APP + 620;
// The window's timers: the stall timer, the drain that waits behind input and painting, and the
// progress bar's catch-up.
inline constexpr UINT_PTR STALL_TIMER_ID = 1;
inline constexpr UINT_PTR DRAIN_TIMER_ID = 2;
inline constexpr UINT_PTR PROGRESS_TIMER_ID = 3;
inline constexpr UINT_PTR RECONNECT_TIMER_ID = 4;

// Every event goes to the handler of the running RunModal: the button clicks, every window
// command (the behaviour hands back those it does not take through DefaultSysCommand), the
// close request (the behaviour ends the dialog itself), the posted receive notifications and
// the stall timer's tick. The system takes posted messages before input and painting, so while
// bytes stream in, the next drain waits on a timer, which comes after both.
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

    // IPortNotify: the reader's notification posts UM_PORT_RECEIVE; a drain's request for
    // another (window thread) is arranged when the drain returns (CWakeRule). Neither calls the
    // handler directly.
    void PostPortReceive(std::int32_t nPort) override;
    void PostDrainAgain(std::int32_t nPort) override;
    // Any thread: posts UM_PORT_OPENED.
    void PostPortOpened(std::int32_t nPort) override;
    // IPreviewSurface
    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) override;
    // ICaptureWindow: the position is recorded on return; the bar shows it within a tick.
    void SetProgressPos(std::int32_t nPos) override;
    void StartStallTimer(std::int32_t nMs) override;
    void StopStallTimer() override;
    void StartReconnectTimer(std::int32_t nMs) override;
    void StopReconnectTimer() override;

    // IDialogHost
    int RunModal(IDialogHandler& handler) override;
    void EndDialog(int nResult) override;
    void DefaultSysCommand(std::uint32_t nCommand) override;
    bool HasSystemMenu() override;
    void AppendSubMenu(const std::string& strText, const std::vector<MenuItem>& items) override;
    void CheckMenuRadio(std::uint32_t nFirst, std::uint32_t nLast, std::uint32_t nChecked) override;
    void AppendMenuSeparator() override;
    void AppendMenuItem(std::uint32_t nCommand, const std::string& strText) override;
    void SetWindowIcons() override;
    void AddPortEntry(const std::string& strText) override;
    void SelectPortEntry(int nIndex) override;
    int GetPortSelection() override;
    std::string GetPortEntryText(int nIndex) override;
    void SetProgressRange(int nLower, int nUpper) override;
    void SetWindowTitle(const std::string& strTitle) override;
    void SetControlText(int nControlId, const std::string& strText) override;
    bool IsChecked(int nControlId) override;
    void ShowMessageBox(const std::string& strText, EMessageIcon icon) override;
    int RunAboutBox() override;
    std::optional<std::string> ChooseFolder(const std::string& strTitle,
                                            const std::string& strCurrent) override;

    // The running dialog's window; nullptr outside RunModal.
    HWND GetWindow() const { return m_hwnd.load(); }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT nMessage, WPARAM wParam, LPARAM lParam);
    INT_PTR OnInitDialog();
    INT_PTR OnCommand(WORD nId, WORD nCode);
    INT_PTR OnSysCommand(std::uint32_t nCommand);
    void Dispatch(EDialogMessage message, std::uint32_t nParam);
    // The control with that identifier; throws std::invalid_argument when there is none.
    HWND Control(int nControlId) const;
    HMENU SystemMenu() const;
    // The dropped list is as wide as its longest entry, whatever the box's width.
    void FitDroppedWidth(HWND hwndList);
    INT_PTR OnTimer(UINT_PTR nTimerId);
    // Delivers one receive notification; when more bytes wait and the window has other work,
    // the next drain waits for that.
    void Drain(std::int32_t nPort);
    // Gives the bar the recorded position.
    void TakeOverProgress();

    HINSTANCE m_hInstance;
    HICON m_hIcon;
    std::vector<HMENU> m_subMenus;              // the window menu's, owned by it
    std::set<std::uint32_t> m_subMenuCommands;  // their items' commands
    // The icon's own small image for the title bar, rather than the big one shrunk.
    HICON m_hSmallIcon = nullptr;
    std::atomic<HWND> m_hwnd{nullptr};  // read by the port's reader thread
    bool m_bDrainDeferred = false;      // a drain waits on DRAIN_TIMER_ID for m_nDeferredPort
    std::int32_t m_nDeferredPort = 0;
    bool m_bRepostAsked = false;           // the running drain left bytes for the next one
    IDialogHandler* m_pHandler = nullptr;  // set while RunModal runs
    CPreviewControl m_preview;
    std::int32_t m_nProgressPos = -1;  // the recorded position; -1 before the first one is set
    CWakeRule::CProgressTakeOver m_progressTakeOver;  // when the bar takes m_nProgressPos over
    // The window command being delivered, and whether the behaviour handed it back.
    std::uint32_t m_nSysCommand = 0;
    bool m_bInSysCommand = false;
    bool m_bDefaultSysCommand = false;
};
