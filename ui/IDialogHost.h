// The main window's toolkit side: the operations the window behaviour needs of the platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/ICaptureThread.h"
#include "capture/ICaptureView.h"

// Every event of the main window, as the host delivers it to the window behaviour.
enum class EDialogMessage {
    InitDialog,    // once, before the window is shown
    SysCommand,    // nParam: the command identifier (the About item sends IDM_ABOUT)
    Close,         // the close button, Alt+F4
    PortReceive,   // the posted receive notification; nParam: the port number
    PortOpened,    // the posted end of an opening (IPortNotify::PostPortOpened); nParam: the port
    CaptureTimer,  // a capture timer's tick (ICaptureThread::StartTimer); nParam: its
                   // ECaptureTimer
    ClickedOpen,   // IDC_OPEN
    ClickedSnapshot,  // IDC_SNAPSHOT
    ClickedVideo,     // IDC_VIDEO (the box has already toggled its tick)
    PortSelected,     // the user picked another entry of IDC_PORT_LIST (not sent for
                      // SelectPortEntry)
    EndSession,       // the user's session ends (logoff, shutdown): the process goes after it
    PortsChanged,     // the system's serial ports may have changed: a device came or went
};

enum class EMessageIcon { None, Exclamation, Stop };

// The window behaviour. The host calls OnMessage for every event, on the window thread; it
// never throws.
class IDialogHandler {
public:
    virtual ~IDialogHandler() = default;
    virtual void OnMessage(EDialogMessage message, std::uint32_t nParam) = 0;
};

// Window thread only, except PostPortReceive and PostPortOpened (see IPortNotify). The window's
// thread runs the capture pipeline, and the window shows it.
class IDialogHost : public ICaptureThread, public ICaptureView {
public:
    // Shows the main window modally and delivers InitDialog and then every event to handler
    // until the dialog ends; returns the code EndDialog was given (IDOK or IDCANCEL), or -1
    // when the window could not be created (nothing was delivered then).
    virtual int RunModal(IDialogHandler& handler) = 0;
    // Ends the modal run with nResult (what Enter, Esc and the close handling do).
    virtual void EndDialog(int nResult) = 0;
    // The platform's own handling of a window command the behaviour does not take.
    virtual void DefaultSysCommand(std::uint32_t nCommand) = 0;

    // The window menu: false when the window has none.
    virtual bool HasSystemMenu() = 0;
    virtual void AppendMenuSeparator() = 0;
    virtual void AppendMenuItem(std::uint32_t nCommand, const std::string& strText) = 0;
    struct MenuItem {
        std::uint32_t nCommand = 0;
        std::string strText;
    };
    // A submenu of the window menu whose items show which one of them holds (CheckMenuRadio);
    // picking one delivers SysCommand with its command.
    virtual void AppendSubMenu(const std::string& strText, const std::vector<MenuItem>& items) = 0;
    // Of the submenu items with commands nFirst to nLast, nChecked alone shows as chosen (none
    // when nChecked is not among them).
    virtual void CheckMenuRadio(std::uint32_t nFirst, std::uint32_t nLast,
                                std::uint32_t nChecked) = 0;

    // A window menu item of its own that shows a tick (AppendMenuItem's), on or off.
    virtual void CheckMenuItem(std::uint32_t nCommand, bool bChecked) = 0;

    // Sets IDI_APP as the window's big and small icon.
    virtual void SetWindowIcons() = 0;

    // The port list keeps its entries sorted as text.
    virtual void AddPortEntry(const std::string& strText) = 0;
    // An index past the end selects nothing and empties the edit field.
    virtual void SelectPortEntry(int nIndex) = 0;
    // The selected entry's index, or -1 when none is selected.
    virtual int GetPortSelection() = 0;
    virtual std::string GetPortEntryText(int nIndex) = 0;
    // Removing the selected entry selects nothing and empties the edit field; another selected
    // entry stays selected, and text typed into the field stays.
    virtual void RemovePortEntry(int nIndex) = 0;

    virtual void SetProgressRange(int nLower, int nUpper) = 0;
    // The main window's title.
    virtual void SetWindowTitle(const std::string& strTitle) = 0;
    virtual void SetControlText(int nControlId, const std::string& strText) = 0;
    virtual bool IsChecked(int nControlId) = 0;

    // A modal box owned by the window, with one OK button, the icon, and the application's
    // name as caption. Events keep being delivered while it is open.
    virtual void ShowMessageBox(const std::string& strText, EMessageIcon icon) = 0;
    // Runs the About box (template IDD_ABOUT) modally over the window.
    virtual int RunAboutBox() = 0;
    // The system's own folder chooser, modal over the window, titled strTitle and opening at
    // strCurrent (UTF-8): the chosen folder, or nothing when the user cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& strTitle,
                                                    const std::string& strCurrent) = 0;
};
