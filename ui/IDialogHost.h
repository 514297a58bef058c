// The main window's toolkit side, in the window's own words: what it shows, and what the user
// did. Control identifiers, menu commands and list indices are the host's own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/ICaptureThread.h"
#include "capture/ICaptureView.h"

// Every event of the main window, as the host delivers it to the window behaviour: the user's
// intents and the pipeline's posts and ticks.
enum class EDialogMessage {
    InitDialog,    // once, before the window is shown
    Close,         // the user asks the window to close (its close button, Alt+F4)
    PortReceive,   // the posted receive notification; nParam: the port number
    PortOpened,    // the posted end of an opening (IPortNotify::PostPortOpened); nParam: the port
    CaptureTimer,  // a capture timer's tick (ICaptureThread::StartTimer); nParam: its
                   // ECaptureTimer
    ClickedOpen,
    ClickedSnapshot,
    ClickedVideo,   // nParam: 1 when the box now shows its tick, 0 when not
    PortPicked,     // the user changed the port list's pick; nParam: the entry's place in the
                    // list ShowPorts was last given, or NO_PORT when no entry is picked any more
                    // (text typed into the field). Not sent for ShowPorts' own pick.
    RatePicked,     // nParam: the rate's place in the list ShowMenu was given
    RecordToggled,  // the window menu's "record video" item
    ShareToggled,   // the window menu's "share stream" item
    FolderAsked,    // the window menu's "save to folder" item
    AboutAsked,     // the window menu's About item
    EndSession,     // the user's session ends (logoff, shutdown): the process goes after it
    PortsChanged,   // the system's serial ports may have changed: a device came or went
    PortRemoved,    // the system names a port whose device was removed; nParam: its place in
                    // the list ShowPorts was last given, or NO_PORT when it is not there.
                    // PortsChanged follows.
    Suspending,     // the computer is about to sleep
    Resumed,        // the computer woke up
};

// PortPicked's nParam when no entry is picked.
inline constexpr std::uint32_t NO_PORT = 0xFFFFFFFF;

// The place of strEntry in the entries ShowPorts last gave (PortPicked's and PortRemoved's
// nParam), or NO_PORT when it is not among them.
inline std::uint32_t PlaceOfEntry(const std::vector<std::string>& shown,
                                  const std::string& strEntry) {
    const auto it = std::find(shown.begin(), shown.end(), strEntry);
    return it != shown.end() ? static_cast<std::uint32_t>(it - shown.begin()) : NO_PORT;
}

enum class EMessageIcon { None, Exclamation, Stop };

// The window menu's choices: the rates offered, which of them shows as chosen, and whether the
// recording and the sharing items show their ticks. Its other items (the folder, About) are
// always there.
struct WindowMenu {
    std::vector<std::string> rates;          // as shown, in order
    std::optional<std::size_t> nChosenRate;  // none: no rate shows as chosen
    bool bRecord = false;
    bool bShare = false;
};

// The window behaviour. The host calls OnMessage for every event, on the window thread; it
// never throws.
class IDialogHandler {
public:
    virtual ~IDialogHandler() = default;
    virtual void OnMessage(EDialogMessage message, std::uint32_t nParam) = 0;
};

// Window thread only, except PostPortReceive and PostPortOpened (see IPortNotify). The window's
// thread runs the capture pipeline, and the window shows it. Abstract so that the behaviour
// runs in a unit test without a display, and on each platform's toolkit.
class IDialogHost : public ICaptureThread, public ICaptureView {
public:
    // Shows the main window modally, with its icons and the progress bar's range 0 to 100, and
    // delivers InitDialog and then every event to handler until the window ends; returns the
    // host's code for how it ended, or -1 when the window could not be created (nothing was
    // delivered then).
    virtual int RunModal(IDialogHandler& handler) = 0;
    // Ends the modal run as a closed window (what the close handling does once the port is
    // closed).
    virtual void EndWindow() = 0;

    // The port list shows entries, and nSelected of them picked (none: the field is emptied,
    // unless nothing was picked before, when text typed into it stays). listed says how each
    // entry reads in the dropped list, in the same places ("COM5 - Bluetooth, ..."); an entry
    // it has no place for reads as itself. The field and the pick stay the entry's.
    virtual void ShowPorts(const std::vector<std::string>& entries,
                           std::optional<std::size_t> nSelected,
                           const std::vector<std::string>& listed) = 0;
    // The window menu shows menu's choices; its items are made by the first call. A window
    // without a menu shows nothing.
    virtual void ShowMenu(const WindowMenu& menu) = 0;
    // The Open button's text ("Open", or "Close" while the link works a port).
    virtual void SetOpenText(const std::string& strText) = 0;
    // The main window's title.
    virtual void SetWindowTitle(const std::string& strTitle) = 0;

    // A modal box owned by the window, with one OK button, the icon, and the application's
    // name as caption. Events keep being delivered while it is open.
    virtual void ShowMessageBox(const std::string& strText, EMessageIcon icon) = 0;
    // Runs the About box modally over the window; returns how it ended.
    virtual int RunAboutBox() = 0;
    // The system's own folder chooser, modal over the window, titled strTitle and opening at
    // strCurrent (UTF-8): the chosen folder, or nothing when the user cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& strTitle,
                                                    const std::string& strCurrent) = 0;
};
