// What every window host does for the window behaviour (IDialogHost), as one typed suite over
// the Qt and the Win32 host: the run, the keys and the close request, clicks, the port list,
// texts, the progress bar, the window menu, message boxes and the About box.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "res/Strings.h"
#include "res/resource.h"
#include "ui/IDialogHost.h"

// One entry of the window menu as the toolkit shows it.
struct MenuEntry {
    bool bSeparator = false;
    std::string strText;  // UTF-8, access keys marked with &
    bool bChecked = false;
    std::vector<MenuEntry> subEntries;  // a submenu's items
};

// What a driver saw of a box the window opened, before it answered it.
struct SeenBox {
    bool bFound = false;          // a box came up while the window ran
    bool bOverTheWindow = false;  // owned by the main window, which waits for it
    std::string strCaption;       // UTF-8
    std::string strText;          // a message box's text
    EMessageIcon icon = EMessageIcon::None;
    bool bOtherIcon = false;  // an icon that is none of EMessageIcon's
    int nButtons = 0;
};

enum class EKey { Return, KeypadEnter, Escape, Down };
enum class EBoxAnswer { Ok, Cancel };  // Enter or the OK button; Esc

// The behaviour under the host: records every event and then runs the test's reaction to it.
class CContractHandler : public IDialogHandler {
public:
    using Reaction = std::function<void(EDialogMessage, std::uint32_t)>;
    struct Event {
        EDialogMessage message;
        std::uint32_t nParam;
        bool operator==(const Event& other) const {
            return message == other.message && nParam == other.nParam;
        }
    };

    explicit CContractHandler(Reaction reaction = nullptr) : m_reaction(std::move(reaction)) {}

    void OnMessage(EDialogMessage message, std::uint32_t nParam) override {
        m_events.push_back({message, nParam});
        if (m_reaction) {
            m_reaction(message, nParam);
        }
    }

    int Count(EDialogMessage message) const {
        int nCount = 0;
        for (const Event& event : m_events) {
            nCount += event.message == message ? 1 : 0;
        }
        return nCount;
    }
    std::vector<EDialogMessage> Messages() const {
        std::vector<EDialogMessage> messages;
        for (const Event& event : m_events) {
            messages.push_back(event.message);
        }
        return messages;
    }
    const std::vector<Event>& Events() const { return m_events; }

private:
    Reaction m_reaction;
    std::vector<Event> m_events;
};

inline void PrintTo(const CContractHandler::Event& event, std::ostream* pOut) {
    *pOut << "message " << static_cast<int>(event.message) << " " << event.nParam;
}

// A driver owns the host under test and does what the toolkit does differently, on the window
// thread, inside a run unless said otherwise:
//   IDialogHost& Host();
//   void End(int nCode);                 // ends the run with nCode, as the dialog keys do
//   std::vector<std::string> PortEntries();  // the port list's entries as shown, in order
//   // Runs the window modally for handler; step runs once the window is shown. The run goes
//   // on until something ends it; a run that hangs fails and is ended.
//   int Run(IDialogHandler& handler, const std::function<void()>& step);
//   bool IsShown();                      // also from InitDialog
//   bool HasFocusIn(int nControlId);     // the control or a part of it
//   // Moves the focus to the control as the dialog's Tab does and presses the key there; the
//   // window has handled it, as its own loop would, on return.
//   void PressKey(int nControlId, EKey key);
//   void Click(int nControlId);          // the mouse on a button
//   void AskToClose();                   // the title bar's close button
//   std::string ControlText(int nControlId);  // as shown; the port list's edit field
//   std::string Title();
//   int ProgressLower(); int ProgressUpper(); int ProgressPos();
//   std::vector<MenuEntry> Menu();       // the window menu as shown
//   // Picks the menu's entry at path (an index per level) as the user would.
//   void PickMenuEntry(const std::vector<std::size_t>& path);
//   // Calls open, which shows a box over the window and returns once the box is answered;
//   // the driver reads the box and answers it.
//   SeenBox AnswerBox(EBoxAnswer answer, const std::function<void()>& open);
//   static std::string ProgramName();   // what the message boxes' caption says
template <typename Driver>
class DialogHostContract : public testing::Test {
protected:
    IDialogHost& Host() { return m_driver.Host(); }
    int Run(CContractHandler& handler, const std::function<void()>& step) {
        return m_driver.Run(handler, step);
    }

    Driver m_driver;
};

TYPED_TEST_SUITE_P(DialogHostContract);

// The behaviour sets the window up before anyone sees it; a host that keeps the last run's
// handler or code would show in the second run.
TYPED_TEST_P(DialogHostContract, EachRunDeliversInitDialogFirstAndEndsWithTheCodeGiven) {
    for (const int nCode : {1234, 77}) {
        bool bShownAtInit = true;
        CContractHandler handler([&](EDialogMessage message, std::uint32_t) {
            if (message == EDialogMessage::InitDialog) {
                bShownAtInit = this->m_driver.IsShown();
            }
        });
        bool bShown = false;
        bool bFocusInPortList = false;
        const int nResult = this->Run(handler, [&] {
            bShown = this->m_driver.IsShown();
            bFocusInPortList = this->m_driver.HasFocusIn(IDC_PORT_LIST);
            this->m_driver.End(nCode);
        });
        EXPECT_EQ(nResult, nCode);
        EXPECT_EQ(handler.Messages(), std::vector<EDialogMessage>{EDialogMessage::InitDialog});
        EXPECT_FALSE(bShownAtInit) << nCode;
        EXPECT_TRUE(bShown) << nCode;
        EXPECT_TRUE(bFocusInPortList) << nCode;
    }
}

TYPED_TEST_P(DialogHostContract, TheWindowStartsWithTheTemplatesTexts) {
    CContractHandler handler;
    this->Run(handler, [&] {
        EXPECT_EQ(this->m_driver.Title(), STR_MAIN_CAPTION);
        EXPECT_EQ(this->m_driver.ControlText(IDC_OPEN), STR_OPEN);
        EXPECT_EQ(this->m_driver.ControlText(IDC_SNAPSHOT), STR_SNAPSHOT);
        EXPECT_EQ(this->m_driver.ControlText(IDC_VIDEO), STR_VIDEO);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "");
        EXPECT_EQ(this->m_driver.ProgressLower(), 0);
        EXPECT_EQ(this->m_driver.ProgressUpper(), 100);
        this->m_driver.End(IDOK);
    });
}

// The dialog keys end the run without the close handling; Enter on a push button presses it.
TYPED_TEST_P(DialogHostContract, EnterEndsWithOkEscWithCancelAndNeitherSendsClose) {
    constexpr int PRESSED = 42;
    struct KeyCase {
        int nFocus;
        EKey key;
        int nExpectedResult;
    };
    const KeyCase cases[] = {
        {IDC_PORT_LIST, EKey::Return, IDOK},     {IDC_PORT_LIST, EKey::KeypadEnter, IDOK},
        {IDC_PORT_LIST, EKey::Escape, IDCANCEL}, {IDC_VIDEO, EKey::Return, IDOK},
        {IDC_OPEN, EKey::Escape, IDCANCEL},      {IDC_OPEN, EKey::Return, PRESSED},
    };
    for (const KeyCase& c : cases) {
        CContractHandler handler([this](EDialogMessage message, std::uint32_t) {
            if (message == EDialogMessage::ClickedOpen) {
                this->m_driver.End(PRESSED);
            }
        });
        const int nResult = this->Run(handler, [&] { this->m_driver.PressKey(c.nFocus, c.key); });
        const int nKey = static_cast<int>(c.key);
        EXPECT_EQ(nResult, c.nExpectedResult) << "control " << c.nFocus << " key " << nKey;
        EXPECT_EQ(handler.Count(EDialogMessage::Close), 0)
            << "control " << c.nFocus << " key " << nKey;
    }
}

// The behaviour decides what closing means (it closes the port first) and ends the dialog.
TYPED_TEST_P(DialogHostContract, TheCloseButtonOnlyAsksTheBehaviourWhichEndsTheDialog) {
    bool bShownAfterClose = false;
    CContractHandler asked;
    const int nFirst = this->Run(asked, [&] {
        this->m_driver.AskToClose();
        bShownAfterClose = this->m_driver.IsShown();
        this->m_driver.End(7);
    });
    EXPECT_EQ(nFirst, 7);
    EXPECT_TRUE(bShownAfterClose);
    EXPECT_EQ(asked.Count(EDialogMessage::Close), 1);

    CContractHandler ending([this](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::Close) {
            this->m_driver.End(IDCANCEL);
        }
    });
    EXPECT_EQ(this->Run(ending, [this] { this->m_driver.AskToClose(); }), IDCANCEL);
    EXPECT_EQ(ending.Count(EDialogMessage::Close), 1);  // ending sends no second one
}

TYPED_TEST_P(DialogHostContract, ClicksReachTheBehaviourWithTheTickTheBoxShowsNow) {
    CContractHandler handler;
    this->Run(handler, [&] {
        for (const int nId : {IDC_OPEN, IDC_SNAPSHOT, IDC_VIDEO, IDC_VIDEO}) {
            this->m_driver.Click(nId);
        }
        this->m_driver.End(IDOK);
    });
    using E = EDialogMessage;
    const std::vector<CContractHandler::Event> expected = {
        {E::InitDialog, 0},   {E::ClickedOpen, 0},  {E::ClickedSnapshot, 0},
        {E::ClickedVideo, 1}, {E::ClickedVideo, 0},
    };
    EXPECT_EQ(handler.Events(), expected);
}

TYPED_TEST_P(DialogHostContract, TheOpenButtonShowsTheTextItIsGiven) {
    CContractHandler handler;
    this->Run(handler, [&] {
        this->Host().SetOpenText(STR_CLOSE);
        EXPECT_EQ(this->m_driver.ControlText(IDC_OPEN), STR_CLOSE);
        this->Host().SetOpenText("关闭");  // UTF-8 in, as shown
        EXPECT_EQ(this->m_driver.ControlText(IDC_OPEN), "关闭");
        EXPECT_EQ(this->m_driver.ControlText(IDC_SNAPSHOT), STR_SNAPSHOT);
        this->m_driver.End(IDOK);
    });
}

// The entries in the order given, and the pick given; showing them announces nothing.
TYPED_TEST_P(DialogHostContract, ThePortListShowsTheEntriesAndThePickItIsGiven) {
    CContractHandler handler;
    this->Run(handler, [&] {
        IDialogHost& host = this->Host();
        std::vector<std::string> entries = {
            "COM1 (ttyS0)", "COM10 (ttyUSB0)", "COM11 (ttyUSB1)", "com2 (ttyS1)", "COM3",
            "COM3",         "COM4 (ttyS3)"};
        host.ShowPorts(entries, std::nullopt, {});
        EXPECT_EQ(this->m_driver.PortEntries(), entries);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "");

        host.ShowPorts(entries, 4, {});
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM3");
        host.ShowPorts(entries, std::nullopt, {});
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "");

        entries.push_back("COM5 (蓝牙)");  // UTF-8 in, UTF-8 out
        host.ShowPorts(entries, 7, {});
        EXPECT_EQ(this->m_driver.PortEntries(), entries);
        EXPECT_EQ(handler.Count(EDialogMessage::PortPicked), 0);
        this->m_driver.End(IDOK);
    });
}

// The dropped list reads each entry as its listed text, where it has one; the entries, the
// field and the pick stay the entries' own, also when only the words change.
TYPED_TEST_P(DialogHostContract, TheDroppedListSaysWhatEachPortIs) {
    CContractHandler handler;
    this->Run(handler, [&] {
        IDialogHost& host = this->Host();
        const std::vector<std::string> entries = {"COM10", "COM3", "COM5"};
        host.ShowPorts(entries, 1,
                       {"COM10 - USB Serial Port (FTDI)", "COM3",
                        "COM5 - Bluetooth, incoming: not for cameras"});
        EXPECT_EQ(this->m_driver.PortEntries(), entries);
        EXPECT_EQ(this->m_driver.ListedEntries(),
                  (std::vector<std::string>{"COM10 - USB Serial Port (FTDI)", "COM3",
                                            "COM5 - Bluetooth, incoming: not for cameras"}));
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM3");

        // A shorter list of words: the entries past it read as themselves.
        host.ShowPorts(entries, 1, {"COM10 - USB Serial Port (FTDI)", "COM3 - 串口"});
        EXPECT_EQ(
            this->m_driver.ListedEntries(),
            (std::vector<std::string>{"COM10 - USB Serial Port (FTDI)", "COM3 - 串口", "COM5"}));
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM3");
        this->m_driver.PressKey(IDC_PORT_LIST, EKey::Down);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM5");
        this->m_driver.End(IDOK);
    });
    const std::vector<CContractHandler::Event> expected = {{EDialogMessage::InitDialog, 0},
                                                           {EDialogMessage::PortPicked, 2}};
    EXPECT_EQ(handler.Events(), expected);
}

// The user's pick is announced as its place in the list given; the behaviour's own is not.
TYPED_TEST_P(DialogHostContract, APortPickedByTheUserIsAnnouncedTheBehavioursOwnIsNot) {
    CContractHandler handler;
    this->Run(handler, [&] {
        this->Host().ShowPorts({"COM1", "COM2"}, 0, {});
        EXPECT_EQ(handler.Count(EDialogMessage::PortPicked), 0);
        this->m_driver.PressKey(IDC_PORT_LIST, EKey::Down);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM2");
        this->m_driver.End(IDOK);
    });
    const std::vector<CContractHandler::Event> expected = {{EDialogMessage::InitDialog, 0},
                                                           {EDialogMessage::PortPicked, 1}};
    EXPECT_EQ(handler.Events(), expected);
}

// Ports that come and go: the pick stays on its entry while others come and go, and an
// entry that goes with the pick empties the field.
TYPED_TEST_P(DialogHostContract, ThePortListKeepsThePickOnItsEntryAsEntriesComeAndGo) {
    CContractHandler handler;
    this->Run(handler, [&] {
        IDialogHost& host = this->Host();
        host.ShowPorts({"COM1", "COM3", "COM4", "COM7"}, 2, {});
        host.ShowPorts({"COM1", "COM2", "COM3", "COM4", "COM7"}, 3, {});
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM4");
        host.ShowPorts({"COM2", "COM3", "COM4"}, 2, {});
        EXPECT_EQ(this->m_driver.PortEntries(), (std::vector<std::string>{"COM2", "COM3", "COM4"}));
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM4");

        host.ShowPorts({"COM2", "COM3"}, std::nullopt, {});
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "");
        EXPECT_EQ(this->m_driver.PortEntries(), (std::vector<std::string>{"COM2", "COM3"}));
        host.ShowPorts({}, std::nullopt, {});
        EXPECT_TRUE(this->m_driver.PortEntries().empty());
        EXPECT_EQ(handler.Count(EDialogMessage::PortPicked), 0);
        this->m_driver.End(IDOK);
    });
}

// The bar runs from 0 to 100 (TheWindowStartsWithTheTemplatesTexts); neither position is its
// start.
TYPED_TEST_P(DialogHostContract, TheProgressBarTakesItsPosition) {
    CContractHandler handler;
    this->Run(handler, [&] {
        for (const int nPos : {37, 100}) {
            this->Host().SetProgressPos(nPos);
            EXPECT_EQ(this->m_driver.ProgressPos(), nPos);
        }
        this->m_driver.End(IDOK);
    });
}

TYPED_TEST_P(DialogHostContract, TheTitleSaysWhatTheWindowIsDoing) {
    CContractHandler handler;
    this->Run(handler, [&] {
        this->Host().SetWindowTitle("正在连接 COM3");
        EXPECT_EQ(this->m_driver.Title(), "正在连接 COM3");
        this->m_driver.End(IDOK);
    });
}

// After a separator at the menu's end: the rates (one shown as chosen, or none), the recording
// and the sharing check items, the folder and About; each reaches the behaviour as what the user
// asked. The ticks are the behaviour's to set: showing the menu again changes them and adds no
// item.
TYPED_TEST_P(DialogHostContract, TheWindowMenuShowsItsChoicesAndTellsWhatTheUserAsked) {
    CContractHandler handler;
    this->Run(handler, [&] {
        const std::size_t nBefore = this->m_driver.Menu().size();
        const std::vector<std::string> rates = {"9600 baud", "115200 baud", "3000000 baud"};
        this->Host().ShowMenu({rates, 1, false, false});
        const auto Ticks = [&] {
            std::vector<bool> ticks;
            const std::vector<MenuEntry> menu = this->m_driver.Menu();
            if (menu.size() == nBefore + 6) {
                for (const MenuEntry& item : menu[nBefore + 1].subEntries) {
                    ticks.push_back(item.bChecked);
                }
                ticks.push_back(menu[nBefore + 2].bChecked);
                ticks.push_back(menu[nBefore + 3].bChecked);
            }
            return ticks;
        };
        const std::vector<MenuEntry> menu = this->m_driver.Menu();
        EXPECT_EQ(menu.size(), nBefore + 6);  // a failed check must not leave the step early
        if (menu.size() == nBefore + 6) {
            EXPECT_TRUE(menu[nBefore].bSeparator);
            EXPECT_EQ(menu[nBefore + 1].strText, STR_LINE_RATE_MENU);
            std::vector<std::string> texts;
            for (const MenuEntry& item : menu[nBefore + 1].subEntries) {
                texts.push_back(item.strText);
            }
            EXPECT_EQ(texts, rates);
            EXPECT_EQ(menu[nBefore + 2].strText, STR_RECORD_VIDEO_MENU);
            EXPECT_EQ(menu[nBefore + 3].strText, STR_SHARE_STREAM_MENU);
            EXPECT_EQ(menu[nBefore + 4].strText, STR_SAVE_FOLDER_MENU);
            EXPECT_EQ(menu[nBefore + 5].strText, STR_ABOUT_MENU);
        }
        EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false, false, false}));
        this->Host().ShowMenu({rates, 2, true, false});
        EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true, true, false}));
        this->Host().ShowMenu({rates, std::nullopt, false, true});
        EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false, false, true}));

        this->m_driver.PickMenuEntry({nBefore + 2});
        this->m_driver.PickMenuEntry({nBefore + 3});
        EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false, false, true}));
        this->m_driver.PickMenuEntry({nBefore + 1, 0});
        this->m_driver.PickMenuEntry({nBefore + 1, 2});
        this->m_driver.PickMenuEntry({nBefore + 4});
        this->m_driver.PickMenuEntry({nBefore + 5});
        this->m_driver.End(IDOK);
    });
    using E = EDialogMessage;
    const std::vector<CContractHandler::Event> expected = {
        {E::InitDialog, 0}, {E::RecordToggled, 0}, {E::ShareToggled, 0}, {E::RatePicked, 0},
        {E::RatePicked, 2}, {E::FolderAsked, 0},   {E::AboutAsked, 0}};
    EXPECT_EQ(handler.Events(), expected);
}

// The receive notifications keep coming while a box is open: one posted before the box can
// only be delivered by the box's own loop.
TYPED_TEST_P(DialogHostContract, MessageBoxesAreModalOverTheWindowWithOneOkAndTheProgramsName) {
    for (const EMessageIcon icon :
         {EMessageIcon::None, EMessageIcon::Exclamation, EMessageIcon::Stop}) {
        SeenBox seen;
        int nReceivedWhileOpen = 0;
        CContractHandler handler;
        this->Run(handler, [&] {
            seen = this->m_driver.AnswerBox(EBoxAnswer::Ok, [&] {
                this->Host().PostPortReceive(5);
                this->Host().ShowMessageBox(STR_NO_SERIAL_PORTS, icon);
            });
            nReceivedWhileOpen = handler.Count(EDialogMessage::PortReceive);
            this->m_driver.End(IDOK);
        });
        const int nIcon = static_cast<int>(icon);
        ASSERT_TRUE(seen.bFound) << nIcon;
        EXPECT_TRUE(seen.bOverTheWindow) << nIcon;
        EXPECT_EQ(seen.strCaption, TypeParam::ProgramName()) << nIcon;
        EXPECT_EQ(seen.strText, STR_NO_SERIAL_PORTS) << nIcon;
        EXPECT_EQ(seen.icon, icon) << nIcon;
        EXPECT_FALSE(seen.bOtherIcon) << nIcon;
        EXPECT_EQ(seen.nButtons, 1) << nIcon;
        EXPECT_EQ(nReceivedWhileOpen, 1) << nIcon;
    }
}

TYPED_TEST_P(DialogHostContract, TheAboutBoxRunsOverTheWindowAndGivesItsEndCode) {
    struct AboutCase {
        EBoxAnswer answer;
        int nExpected;
    };
    for (const AboutCase& c : {AboutCase{EBoxAnswer::Ok, IDOK}, {EBoxAnswer::Cancel, IDCANCEL}}) {
        SeenBox seen;
        int nAbout = 0;
        CContractHandler handler;
        this->Run(handler, [&] {
            seen = this->m_driver.AnswerBox(c.answer, [&] { nAbout = this->Host().RunAboutBox(); });
            this->m_driver.End(IDOK);
        });
        ASSERT_TRUE(seen.bFound) << c.nExpected;
        EXPECT_TRUE(seen.bOverTheWindow) << c.nExpected;
        EXPECT_EQ(seen.strCaption, STR_ABOUT_CAPTION) << c.nExpected;
        EXPECT_EQ(nAbout, c.nExpected);
    }
}

REGISTER_TYPED_TEST_SUITE_P(
    DialogHostContract, EachRunDeliversInitDialogFirstAndEndsWithTheCodeGiven,
    TheWindowStartsWithTheTemplatesTexts, EnterEndsWithOkEscWithCancelAndNeitherSendsClose,
    TheCloseButtonOnlyAsksTheBehaviourWhichEndsTheDialog,
    ClicksReachTheBehaviourWithTheTickTheBoxShowsNow, TheOpenButtonShowsTheTextItIsGiven,
    ThePortListShowsTheEntriesAndThePickItIsGiven, TheDroppedListSaysWhatEachPortIs,
    APortPickedByTheUserIsAnnouncedTheBehavioursOwnIsNot,
    ThePortListKeepsThePickOnItsEntryAsEntriesComeAndGo, TheProgressBarTakesItsPosition,
    TheTitleSaysWhatTheWindowIsDoing, TheWindowMenuShowsItsChoicesAndTellsWhatTheUserAsked,
    MessageBoxesAreModalOverTheWindowWithOneOkAndTheProgramsName,
    TheAboutBoxRunsOverTheWindowAndGivesItsEndCode);
