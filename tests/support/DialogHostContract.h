// What every window host does for the window behaviour (IDialogHost), as one typed suite over
// the Qt and the Win32 host: the run, the keys and the close request, clicks, the port list,
// texts, the progress bar, the window menu, message boxes and the About box.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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
            this->Host().EndDialog(nCode);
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
        EXPECT_FALSE(this->Host().IsChecked(IDC_VIDEO));
        this->Host().EndDialog(IDOK);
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
                this->Host().EndDialog(PRESSED);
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
        this->Host().EndDialog(7);
    });
    EXPECT_EQ(nFirst, 7);
    EXPECT_TRUE(bShownAfterClose);
    EXPECT_EQ(asked.Count(EDialogMessage::Close), 1);

    CContractHandler ending([this](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::Close) {
            this->Host().EndDialog(IDCANCEL);
        }
    });
    EXPECT_EQ(this->Run(ending, [this] { this->m_driver.AskToClose(); }), IDCANCEL);
    EXPECT_EQ(ending.Count(EDialogMessage::Close), 1);  // ending sends no second one
}

TYPED_TEST_P(DialogHostContract, ClicksReachTheBehaviourAfterTheBoxHasToggledItsTick) {
    std::vector<bool> ticks;
    CContractHandler handler([&](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::ClickedVideo) {
            ticks.push_back(this->Host().IsChecked(IDC_VIDEO));
        }
    });
    this->Run(handler, [&] {
        for (const int nId : {IDC_OPEN, IDC_SNAPSHOT, IDC_VIDEO, IDC_VIDEO}) {
            this->m_driver.Click(nId);
        }
        this->Host().EndDialog(IDOK);
    });
    using E = EDialogMessage;
    EXPECT_EQ(handler.Messages(),
              (std::vector<EDialogMessage>{E::InitDialog, E::ClickedOpen, E::ClickedSnapshot,
                                           E::ClickedVideo, E::ClickedVideo}));
    EXPECT_EQ(ticks, (std::vector<bool>{true, false}));
}

TYPED_TEST_P(DialogHostContract, ButtonTextsChangeByIdentifierAndUnknownIdentifiersAreRefused) {
    CContractHandler handler;
    this->Run(handler, [&] {
        this->Host().SetControlText(IDC_OPEN, STR_CLOSE);
        EXPECT_EQ(this->m_driver.ControlText(IDC_OPEN), STR_CLOSE);
        this->Host().SetControlText(IDC_SNAPSHOT, "拍照");  // UTF-8 in, as shown
        EXPECT_EQ(this->m_driver.ControlText(IDC_SNAPSHOT), "拍照");
        EXPECT_EQ(this->m_driver.ControlText(IDC_OPEN), STR_CLOSE);
        EXPECT_THROW(this->Host().SetControlText(4711, "x"), std::invalid_argument);
        EXPECT_THROW(this->Host().IsChecked(4711), std::invalid_argument);
        this->Host().EndDialog(IDOK);
    });
}

// Sorted as text, so COM10 comes before COM2 and case does not count; adding selects nothing.
TYPED_TEST_P(DialogHostContract, ThePortListSortsAsTextAndSelectsByIndex) {
    CContractHandler handler;
    this->Run(handler, [&] {
        IDialogHost& host = this->Host();
        for (const char* pszEntry : {"COM4 (ttyS3)", "COM10 (ttyUSB0)", "COM1 (ttyS0)", "COM3",
                                     "COM11 (ttyUSB1)", "com2 (ttyS1)", "COM3"}) {
            host.AddPortEntry(pszEntry);
        }
        const std::vector<std::string> sorted = {
            "COM1 (ttyS0)", "COM10 (ttyUSB0)", "COM11 (ttyUSB1)", "com2 (ttyS1)", "COM3",
            "COM3",         "COM4 (ttyS3)"};
        std::vector<std::string> entries;
        for (int i = 0; i < static_cast<int>(sorted.size()); ++i) {
            entries.push_back(host.GetPortEntryText(i));
        }
        EXPECT_EQ(entries, sorted);
        EXPECT_EQ(host.GetPortSelection(), -1);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "");

        host.SelectPortEntry(4);
        EXPECT_EQ(host.GetPortSelection(), 4);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM3");
        // Past the end: nothing selected and the edit field empty.
        host.SelectPortEntry(7);
        EXPECT_EQ(host.GetPortSelection(), -1);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "");

        host.AddPortEntry("COM5 (蓝牙)");  // UTF-8 in, UTF-8 out
        EXPECT_EQ(host.GetPortEntryText(7), "COM5 (蓝牙)");
        // Asking for an entry that is not there is the caller's mistake.
        EXPECT_THROW(host.GetPortEntryText(8), std::logic_error);
        EXPECT_THROW(host.GetPortEntryText(-1), std::logic_error);
        host.EndDialog(IDOK);
    });
}

// The user's pick is announced; the behaviour's own selection is not.
TYPED_TEST_P(DialogHostContract, APortPickedByTheUserIsAnnouncedTheBehavioursOwnIsNot) {
    CContractHandler handler;
    this->Run(handler, [&] {
        this->Host().AddPortEntry("COM1");
        this->Host().AddPortEntry("COM2");
        this->Host().SelectPortEntry(0);
        EXPECT_EQ(handler.Count(EDialogMessage::PortSelected), 0);
        this->m_driver.PressKey(IDC_PORT_LIST, EKey::Down);
        EXPECT_EQ(handler.Count(EDialogMessage::PortSelected), 1);
        EXPECT_EQ(this->Host().GetPortSelection(), 1);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM2");
        this->Host().EndDialog(IDOK);
    });
}

// Ports that come and go: the selection stays on its entry while others are added and removed,
// and goes with its own entry, which empties the field.
TYPED_TEST_P(DialogHostContract, ThePortListKeepsTheSelectionOnItsEntryAsEntriesComeAndGo) {
    CContractHandler handler;
    this->Run(handler, [&] {
        IDialogHost& host = this->Host();
        for (const char* pszEntry : {"COM1", "COM3", "COM4", "COM7"}) {
            host.AddPortEntry(pszEntry);
        }
        host.SelectPortEntry(2);
        host.AddPortEntry("COM2");
        EXPECT_EQ(host.GetPortSelection(), 3);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM4");
        host.RemovePortEntry(0);
        host.RemovePortEntry(3);
        EXPECT_EQ(host.GetPortSelection(), 2);
        EXPECT_EQ(host.GetPortEntryText(2), "COM4");
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "COM4");

        host.RemovePortEntry(2);
        EXPECT_EQ(host.GetPortSelection(), -1);
        EXPECT_EQ(this->m_driver.ControlText(IDC_PORT_LIST), "");
        EXPECT_EQ(host.GetPortEntryText(0), "COM2");
        EXPECT_EQ(host.GetPortEntryText(1), "COM3");
        EXPECT_THROW(host.GetPortEntryText(2), std::logic_error);
        EXPECT_THROW(host.RemovePortEntry(2), std::logic_error);
        EXPECT_EQ(handler.Count(EDialogMessage::PortSelected), 0);
        host.EndDialog(IDOK);
    });
}

// Neither end is the bar's own default, so each call shows.
TYPED_TEST_P(DialogHostContract, TheProgressBarTakesItsRangeAndPosition) {
    CContractHandler handler;
    this->Run(handler, [&] {
        this->Host().SetProgressRange(5, 250);
        this->Host().SetProgressPos(137);
        EXPECT_EQ(this->m_driver.ProgressLower(), 5);
        EXPECT_EQ(this->m_driver.ProgressUpper(), 250);
        EXPECT_EQ(this->m_driver.ProgressPos(), 137);
        this->Host().EndDialog(IDOK);
    });
}

TYPED_TEST_P(DialogHostContract, TheTitleSaysWhatTheWindowIsDoing) {
    CContractHandler handler;
    this->Run(handler, [&] {
        this->Host().SetWindowTitle("正在连接 COM3");
        EXPECT_EQ(this->m_driver.Title(), "正在连接 COM3");
        this->Host().EndDialog(IDOK);
    });
}

TYPED_TEST_P(DialogHostContract, TheAboutItemFollowsASeparatorAtTheMenusEndAndReachesTheBehaviour) {
    CContractHandler handler;
    this->Run(handler, [&] {
        // A failed check must not leave the step early: the run would not end.
        EXPECT_TRUE(this->Host().HasSystemMenu());
        const std::size_t nBefore = this->m_driver.Menu().size();
        this->Host().AppendMenuSeparator();
        this->Host().AppendMenuItem(IDM_ABOUT, STR_ABOUT_MENU);
        const std::vector<MenuEntry> menu = this->m_driver.Menu();
        EXPECT_EQ(menu.size(), nBefore + 2);
        if (menu.size() == nBefore + 2) {
            EXPECT_TRUE(menu[nBefore].bSeparator);
            EXPECT_FALSE(menu[nBefore + 1].bSeparator);
            EXPECT_EQ(menu[nBefore + 1].strText, STR_ABOUT_MENU);
            this->m_driver.PickMenuEntry({nBefore + 1});
        }
        this->Host().EndDialog(IDOK);
    });
    const std::vector<CContractHandler::Event> expected = {
        {EDialogMessage::InitDialog, 0},
        {EDialogMessage::SysCommand, static_cast<std::uint32_t>(IDM_ABOUT)}};
    EXPECT_EQ(handler.Events(), expected);
}

// A check item of the window menu shows its tick as told, and picking it still reaches the
// behaviour (the tick is the behaviour's to change, not the menu's).
TYPED_TEST_P(DialogHostContract, ACheckItemShowsItsTickAsToldAndReachesTheBehaviour) {
    CContractHandler handler;
    this->Run(handler, [&] {
        const std::size_t nAt = this->m_driver.Menu().size();
        this->Host().AppendMenuItem(IDM_RECORD_VIDEO, STR_RECORD_VIDEO_MENU);
        const auto Checked = [&] {
            const std::vector<MenuEntry> menu = this->m_driver.Menu();
            return menu.size() > nAt && menu[nAt].bChecked;
        };
        EXPECT_FALSE(Checked());
        this->Host().CheckMenuItem(IDM_RECORD_VIDEO, true);
        EXPECT_TRUE(Checked());
        this->m_driver.PickMenuEntry({nAt});
        EXPECT_TRUE(Checked());
        this->Host().CheckMenuItem(IDM_RECORD_VIDEO, false);
        EXPECT_FALSE(Checked());
        this->Host().EndDialog(IDOK);
    });
    const std::vector<CContractHandler::Event> expected = {
        {EDialogMessage::InitDialog, 0},
        {EDialogMessage::SysCommand, static_cast<std::uint32_t>(IDM_RECORD_VIDEO)}};
    EXPECT_EQ(handler.Events(), expected);
}

// The rates' submenu: one item at a time shows as chosen (none when the chosen command is not
// among them), and picking one sends its command.
TYPED_TEST_P(DialogHostContract, ASubMenuShowsWhichItemIsChosenAndItsItemsReachTheBehaviour) {
    CContractHandler handler;
    this->Run(handler, [&] {
        const std::size_t nBefore = this->m_driver.Menu().size();
        this->Host().AppendSubMenu(
            "Baud rate(&B)",
            {{0x100, "9600 baud"}, {0x110, "115200 baud"}, {0x120, "3000000 baud"}});
        const auto SubMenu = [&] {
            const std::vector<MenuEntry> menu = this->m_driver.Menu();
            return menu.size() == nBefore + 1 ? menu.back() : MenuEntry{};
        };
        const MenuEntry subMenu = SubMenu();
        EXPECT_EQ(subMenu.strText, "Baud rate(&B)");
        std::vector<std::string> texts;
        for (const MenuEntry& item : subMenu.subEntries) {
            texts.push_back(item.strText);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"9600 baud", "115200 baud", "3000000 baud"}));

        const auto Checked = [&] {
            std::vector<bool> checked;
            for (const MenuEntry& item : SubMenu().subEntries) {
                checked.push_back(item.bChecked);
            }
            return checked;
        };
        this->Host().CheckMenuRadio(0x100, 0x120, 0x110);
        EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
        this->Host().CheckMenuRadio(0x100, 0x120, 0x120);
        EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
        this->Host().CheckMenuRadio(0x100, 0x120, 0x130);
        EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));

        this->m_driver.PickMenuEntry({nBefore, 0});
        this->m_driver.PickMenuEntry({nBefore, 2});
        this->Host().EndDialog(IDOK);
    });
    const std::vector<CContractHandler::Event> expected = {{EDialogMessage::InitDialog, 0},
                                                           {EDialogMessage::SysCommand, 0x100},
                                                           {EDialogMessage::SysCommand, 0x120}};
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
            this->Host().EndDialog(IDOK);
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
            this->Host().EndDialog(IDOK);
        });
        ASSERT_TRUE(seen.bFound) << c.nExpected;
        EXPECT_TRUE(seen.bOverTheWindow) << c.nExpected;
        EXPECT_EQ(seen.strCaption, STR_ABOUT_CAPTION) << c.nExpected;
        EXPECT_EQ(nAbout, c.nExpected);
    }
}

REGISTER_TYPED_TEST_SUITE_P(
    DialogHostContract, EachRunDeliversInitDialogFirstAndEndsWithTheCodeGiven,
    ACheckItemShowsItsTickAsToldAndReachesTheBehaviour, TheWindowStartsWithTheTemplatesTexts,
    EnterEndsWithOkEscWithCancelAndNeitherSendsClose,
    TheCloseButtonOnlyAsksTheBehaviourWhichEndsTheDialog,
    ClicksReachTheBehaviourAfterTheBoxHasToggledItsTick,
    ButtonTextsChangeByIdentifierAndUnknownIdentifiersAreRefused,
    ThePortListSortsAsTextAndSelectsByIndex, APortPickedByTheUserIsAnnouncedTheBehavioursOwnIsNot,
    ThePortListKeepsTheSelectionOnItsEntryAsEntriesComeAndGo,
    TheProgressBarTakesItsRangeAndPosition, TheTitleSaysWhatTheWindowIsDoing,
    TheAboutItemFollowsASeparatorAtTheMenusEndAndReachesTheBehaviour,
    ASubMenuShowsWhichItemIsChosenAndItsItemsReachTheBehaviour,
    MessageBoxesAreModalOverTheWindowWithOneOkAndTheProgramsName,
    TheAboutBoxRunsOverTheWindowAndGivesItsEndCode);
