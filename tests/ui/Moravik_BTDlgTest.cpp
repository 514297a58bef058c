#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/PreviewSink.h"
#include "capture/RecordingSink.h"
#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "res/Strings.h"
#include "serial/IPortList.h"
#include "serial/ISerialPort.h"
#include "serial/PortNumber.h"
#include "support/FakeSerialPort.h"
#include "support/FakeStreamShare.h"
#include "support/MemorySettings.h"
#include "support/NullDialogHost.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "ui/Moravik_BTDlg.h"
#include "ui/PictureFolder.h"
#include "ui/PortRates.h"
#include "ui/RecordChoice.h"
#include "ui/ShareChoice.h"

namespace {

namespace fs = std::filesystem;

struct Box {
    std::string strText;
    EMessageIcon icon;
    bool operator==(const Box&) const = default;
};

// Records what the behaviour asks of the window.
class CFakeHost : public CNullDialogHost {
public:
    int RunModal(IDialogHandler& handler) override {
        handler.OnMessage(EDialogMessage::InitDialog, 0);
        return 0;
    }
    void EndWindow() override { m_bEnded = true; }
    void ShowPorts(const std::vector<std::string>& entries, std::optional<std::size_t> nSelected,
                   const std::vector<std::string>& listed) override {
        m_list = entries;
        m_listed = listed;
        m_nSelection = nSelected ? static_cast<int>(*nSelected) : -1;
    }
    void ShowMenu(const WindowMenu& menu) override { m_menu = menu; }
    std::optional<std::string> ChooseFolder(const std::string& /*strTitle*/,
                                            const std::string& strCurrent) override {
        m_chooserOpenedAt.push_back(strCurrent);
        return m_strChosenFolder;
    }
    std::optional<std::string> m_strChosenFolder;  // what the user picks; nothing: cancel
    std::vector<std::string> m_chooserOpenedAt;
    void SetWindowTitle(const std::string& strTitle) override { m_strTitle = strTitle; }
    void SetOpenText(const std::string& strText) override { m_strOpenCaption = strText; }
    std::string SelectedText() const { return m_nSelection >= 0 ? m_list.at(m_nSelection) : ""; }
    void ShowMessageBox(const std::string& strText, EMessageIcon icon) override {
        m_boxes.push_back({strText, icon});
    }
    int RunAboutBox() override { return ++m_nAboutBoxes; }
    void StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) override {
        if (timer == ECaptureTimer::Reconnect) {
            m_nReconnectMs = static_cast<std::int32_t>(delay.count());
        }
    }
    void StopTimer(ECaptureTimer timer) override {
        if (timer == ECaptureTimer::Reconnect) {
            m_nReconnectMs = 0;
        }
    }

    std::vector<std::string> m_list;
    std::vector<std::string> m_listed;  // how m_list reads in the dropped list
    int m_nSelection = -1;
    WindowMenu m_menu;
    std::vector<Box> m_boxes;
    std::string m_strOpenCaption = STR_OPEN;
    std::string m_strTitle = STR_MAIN_CAPTION;
    bool m_bEnded = false;
    int m_nAboutBoxes = 0;
    std::int32_t m_nReconnectMs = 0;  // the running reconnect timer's pause; 0 when stopped
};

// The machine's ports as entry texts, numbered as Windows numbers its ports, or a list that
// cannot be read.
class CFakePortList : public IPortList {
public:
    Outcome ReadPorts(std::vector<SerialPortEntry>* pEntries) override {
        for (const std::string& strText : m_ports) {
            const auto it = m_descriptions.find(strText);
            pEntries->push_back({PortNumberFromEntry(strText), strText, "", strText,
                                 it != m_descriptions.end() ? it->second : ""});
        }
        return m_strError.empty() ? Outcome::Ok() : Outcome::Failed(m_strError);
    }

    std::vector<std::string> m_ports{"COM1", "COM3", "COM4", "COM10", "COM11"};
    std::map<std::string, std::string> m_descriptions;  // by entry text
    std::string m_strError;                             // empty: the list can be read
};

class DlgTest : public testing::Test {
protected:
    void Start(std::optional<std::uint32_t> nCommandLineRate = std::nullopt,
               std::optional<std::filesystem::path> commandLineFolder = std::nullopt,
               std::optional<std::string> strCommandLineServe = std::nullopt) {
        m_pDlg.reset();  // the window goes before the controller it works through
        m_pRates = std::make_unique<CPortRates>(m_settings, nCommandLineRate);
        m_pPictures = std::make_unique<CPictureFolder>(m_settings, m_store, m_pictures.Path(),
                                                       commandLineFolder);
        m_pShareChoice = std::make_unique<CShareChoice>(m_settings, strCommandLineServe);
        auto pPort = std::make_unique<CFakeSerialPort>();
        pPort->m_missing = {99};
        m_pPort = pPort.get();
        m_pController = std::make_unique<CCaptureController>(std::move(pPort));
        m_pController->AddSink(m_preview);
        m_pController->AddSink(m_store);
        m_pController->AddSink(m_recording);
        m_pController->AddSink(m_share);
        m_pDlg = std::make_unique<CMoravik_BTDlg>(m_host, *m_pController, m_recording, m_ports,
                                                  *m_pRates, *m_pPictures, m_record, m_share,
                                                  *m_pShareChoice);
        m_pDlg->DoModal();
    }
    void Send(EDialogMessage message, std::uint32_t nParam = 0) {
        m_pDlg->OnMessage(message, nParam);
    }
    // The user picks the list's entry at nIndex (NO_PORT: types into the field).
    void Pick(std::uint32_t nIndex) {
        m_host.m_nSelection = nIndex == NO_PORT ? -1 : static_cast<int>(nIndex);
        Send(EDialogMessage::PortPicked, nIndex);
    }
    // The Open button, and the end of the opening it began, if it began one.
    void ClickOpen() {
        Send(EDialogMessage::ClickedOpen);
        Send(EDialogMessage::PortOpened);
    }

    CFakeHost m_host;
    CFakePortList m_ports;
    CMemorySettings m_settings;
    std::unique_ptr<CPortRates> m_pRates;
    CRecordChoice m_record{m_settings};
    CVideoRecorder m_recorder{CreateRecordFile};
    CFakeSerialPort* m_pPort = nullptr;
    CTempDir m_pictures{"dlg"};  // the folder the program started in
    CFrameStore m_store{m_pictures.Path()};
    CRecordingSink m_recording{m_recorder, ERecordScope::Video, m_store};
    CPreviewSink m_preview{m_host};
    std::unique_ptr<CPictureFolder> m_pPictures;
    CFakeStreamShare m_share;
    std::unique_ptr<CShareChoice> m_pShareChoice;
    std::unique_ptr<CCaptureController> m_pController;
    std::unique_ptr<CMoravik_BTDlg> m_pDlg;
};

TEST_F(DlgTest, InitialisationFillsSortsAndSelectsTheFourthEntry) {
    Start();
    EXPECT_EQ(m_host.m_list, (std::vector<std::string>{"COM1", "COM10", "COM11", "COM3", "COM4"}));
    EXPECT_EQ(m_host.SelectedText(), "COM3");
    // The standard rates, 115200 shown for the selected port, whose rate nobody picked.
    ASSERT_EQ(m_host.m_menu.rates.size(), 12u);
    EXPECT_EQ(m_host.m_menu.rates[0], "9600 baud");
    EXPECT_EQ(m_host.m_menu.rates[4], "115200 baud");
    EXPECT_EQ(m_host.m_menu.rates[11], "3000000 baud");
    EXPECT_EQ(m_host.m_menu.nChosenRate, 4u);
    EXPECT_FALSE(m_host.m_menu.bRecord);
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_FALSE(m_pPort->IsOpen());
}

// The box keeps its fixed text and says why on its second line.
TEST_F(DlgTest, UnreadablePortListShowsTheBoxAndRunsOn) {
    m_ports.m_strError = "cannot read /dev: Permission denied";
    Start();
    EXPECT_EQ(m_host.m_boxes,
              (std::vector<Box>{
                  {"无法找到串口！\ncannot read /dev: Permission denied", EMessageIcon::None}}));
    EXPECT_TRUE(m_host.m_list.empty());
}

// With three ports or fewer nothing is selected, and Open says so in a stop box, in plain
// words that tell the user what to do, without touching the port.
TEST_F(DlgTest, NoSelectionSaysSoInPlainWords) {
    m_ports.m_ports = {"COM1", "COM2", "COM3"};
    Start();
    EXPECT_EQ(m_host.m_nSelection, -1);
    ClickOpen();
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].icon, EMessageIcon::Stop);
    EXPECT_EQ(m_host.m_boxes[0].strText,
              "No port is selected. Pick the camera's port in the list, then press Open.");
    EXPECT_TRUE(m_pPort->m_opened.empty());
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
}

TEST_F(DlgTest, OpenCloseOpenFollowsTheCaption) {
    m_ports.m_ports = {"COM1", "COM10", "COM11", "COM12 (ttyUSB0)"};
    Start();
    ClickOpen();
    EXPECT_EQ(m_host.m_strOpenCaption, STR_CLOSE);
    ClickOpen();
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
    EXPECT_EQ(*m_pPort->m_pCloses, 1);
    ClickOpen();
    EXPECT_EQ(m_host.m_strOpenCaption, STR_CLOSE);
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{12, 12}));
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(DlgTest, FailedOpenShowsTheBoxAndKeepsTheCaption) {
    for (const char* entry : {"COM", "COMA1", "COM99"}) {
        m_ports.m_ports = {"A", "B", "C", entry};
        m_host.m_list.clear();
        m_host.m_boxes.clear();
        Start();
        ClickOpen();
        EXPECT_EQ(m_host.m_boxes, (std::vector<Box>{{STR_OPEN_FAILED, EMessageIcon::Exclamation}}))
            << entry;
        EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
        EXPECT_FALSE(m_pPort->IsOpen());
    }
}

// The box's first line stays the fixed text; the port's reason follows on a line of its own.
TEST_F(DlgTest, FailedOpenSaysWhyOnASecondLine) {
    m_ports.m_ports = {"A", "B", "C", "COM99"};
    Start();
    m_pPort->m_strOpenFailure = "/dev/ttyUSB0: in use by minicom (pid 4242)";
    ClickOpen();
    EXPECT_EQ(m_host.m_boxes, (std::vector<Box>{{std::string(STR_OPEN_FAILED) +
                                                     "\n/dev/ttyUSB0: in use by minicom (pid 4242)",
                                                 EMessageIcon::Exclamation}}));
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
}

// Opening runs off the window thread: meanwhile the title says so, Snapshot and Video answer as
// with the port closed, and the button gives the opening up; a late end of it changes nothing.
TEST_F(DlgTest, ConnectingShowsInTheTitleAndTheButtonGivesItUp) {
    m_ports.m_ports = {"COM1", "COM10", "COM11", "COM12 (ttyUSB0)"};
    Start();
    Send(EDialogMessage::ClickedOpen);
    EXPECT_TRUE(m_pPort->IsOpening());
    EXPECT_EQ(m_host.m_strTitle, "connecting to COM12 (ttyUSB0)");  // as the list shows it
    EXPECT_EQ(m_host.m_strOpenCaption, STR_CLOSE);
    Send(EDialogMessage::ClickedSnapshot);
    EXPECT_EQ(m_host.m_boxes, (std::vector<Box>{{STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation}}));
    EXPECT_TRUE(m_pPort->m_written.empty());

    Send(EDialogMessage::ClickedOpen);  // gives up
    EXPECT_FALSE(m_pPort->IsOpening());
    EXPECT_EQ(m_host.m_strTitle, STR_MAIN_CAPTION);
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
    Send(EDialogMessage::PortOpened);  // the given-up opening's late end
    EXPECT_FALSE(m_pPort->IsOpen());
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
    EXPECT_EQ(m_host.m_boxes.size(), 1u);

    ClickOpen();
    EXPECT_TRUE(m_pPort->IsOpen());
    EXPECT_EQ(m_host.m_strTitle, "COM12 (ttyUSB0) open");
    EXPECT_EQ(m_host.m_strOpenCaption, STR_CLOSE);
}

// While the port is closed the tick changes but video mode does not; once open, the box rules.
TEST_F(DlgTest, SnapshotAndVideoNeedAnOpenPort) {
    Start();
    Send(EDialogMessage::ClickedSnapshot);
    Send(EDialogMessage::ClickedVideo, 1);
    EXPECT_EQ(m_host.m_boxes, (std::vector<Box>{{STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation},
                                                {STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation}}));
    EXPECT_FALSE(m_pController->IsVideo());
    EXPECT_EQ(m_pPort->m_written.size(), 0u);

    ClickOpen();
    Send(EDialogMessage::ClickedVideo, 0);
    EXPECT_FALSE(m_pController->IsVideo());
    EXPECT_EQ(m_pPort->m_written.size(), 0u);
    Send(EDialogMessage::ClickedVideo, 1);
    EXPECT_TRUE(m_pController->IsVideo());
    EXPECT_EQ(m_pPort->m_written.size(), 1u);
    Send(EDialogMessage::ClickedSnapshot);
    EXPECT_EQ(m_pPort->m_written.size(), 2u);
    EXPECT_EQ(m_host.m_boxes.size(), 2u);
}

// The stall timer's tick reaches video mode; a port whose reader failed is closed, the button
// offers to open it again and a stop box says why.
// With reconnecting turned off, a reader failure closes the port and says why in a box.
TEST_F(DlgTest, StallTickAndReaderFailureReachTheController) {
    Start();
    m_pController->SetReconnect(false);
    ClickOpen();
    Send(EDialogMessage::ClickedVideo, 1);
    Send(EDialogMessage::CaptureTimer, static_cast<std::uint32_t>(ECaptureTimer::Stall));
    EXPECT_EQ(m_pPort->m_written.size(), 2u);

    m_pPort->m_strFailure = "poll: Invalid argument";
    Send(EDialogMessage::PortReceive, 4);
    EXPECT_FALSE(m_pPort->IsOpen());
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
    EXPECT_EQ(m_host.m_strTitle, STR_MAIN_CAPTION);
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].icon, EMessageIcon::Stop);
    EXPECT_NE(m_host.m_boxes[0].strText.find("poll: Invalid argument"), std::string::npos);
}

// A lost link shows in the title, not in a box, and comes back by itself; the button still
// reads "Close" and ends the reconnecting; Video's box is followed meanwhile.
TEST_F(DlgTest, LostLinkShowsInTheTitleAndComesBackByItself) {
    Start();
    ClickOpen();
    Send(EDialogMessage::ClickedVideo, 1);
    m_pPort->m_strFailure = "the device hung up";
    Send(EDialogMessage::PortReceive, 3);
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_FALSE(m_pController->IsOpen());
    EXPECT_EQ(m_host.m_strOpenCaption, STR_CLOSE);
    EXPECT_EQ(m_host.m_nReconnectMs, 2000);
    EXPECT_EQ(m_host.m_strTitle.rfind("COM3 lost, retry at ", 0), 0u) << m_host.m_strTitle;

    Send(EDialogMessage::CaptureTimer, static_cast<std::uint32_t>(ECaptureTimer::Reconnect));
    EXPECT_EQ(m_host.m_strTitle, "COM3 lost, reconnecting");
    m_pPort->m_missing = {3};
    Send(EDialogMessage::PortOpened, 3);
    EXPECT_TRUE(m_host.m_boxes.empty()) << "a failed attempt shows no box";
    EXPECT_EQ(m_host.m_nReconnectMs, 4000);

    m_pPort->m_missing.clear();
    m_pPort->m_written.clear();
    Send(EDialogMessage::CaptureTimer, static_cast<std::uint32_t>(ECaptureTimer::Reconnect));
    Send(EDialogMessage::PortOpened, 3);
    EXPECT_TRUE(m_pController->IsOpen());
    EXPECT_EQ(m_pPort->m_written.size(), 1u) << "video goes on";
    EXPECT_EQ(m_host.m_strTitle.rfind("COM3: ", 0), 0u) << m_host.m_strTitle;

    // Lost again: unticking Video meanwhile is kept, and Close ends it all.
    m_pPort->m_strFailure = "the device hung up";
    Send(EDialogMessage::PortReceive, 3);
    Send(EDialogMessage::ClickedVideo, 0);
    EXPECT_FALSE(m_pController->IsVideo());
    EXPECT_TRUE(m_host.m_boxes.empty());
    Send(EDialogMessage::ClickedOpen);
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
    EXPECT_EQ(m_host.m_strTitle, STR_MAIN_CAPTION);
    EXPECT_EQ(m_host.m_nReconnectMs, 0);
    Send(EDialogMessage::CaptureTimer,
         static_cast<std::uint32_t>(ECaptureTimer::Reconnect));  // a tick that was on its way
    EXPECT_FALSE(m_pController->IsOpening());
    EXPECT_FALSE(m_pController->IsOpen());
}

// Ports come and go while the window runs: the list follows, the user's selection stays on its
// entry, and nothing else is selected for the user, as the fourth entry is chosen at start alone.
TEST_F(DlgTest, ThePortListFollowsTheSystemAndKeepsTheSelection) {
    m_ports.m_ports = {"COM1", "COM2"};
    Start();
    EXPECT_EQ(m_host.m_nSelection, -1);

    m_ports.m_ports = {"COM1", "COM2", "COM3", "COM4", "COM10"};
    Send(EDialogMessage::PortsChanged);
    EXPECT_EQ(m_host.m_list, (std::vector<std::string>{"COM1", "COM10", "COM2", "COM3", "COM4"}));
    EXPECT_EQ(m_host.m_nSelection, -1) << "only the start picks an entry for the user";

    Pick(3);  // the user picks COM3
    m_ports.m_ports = {"COM1", "COM3", "COM4", "COM10", "COM11", "COM12"};
    Send(EDialogMessage::PortsChanged);
    EXPECT_EQ(m_host.m_list,
              (std::vector<std::string>{"COM1", "COM10", "COM11", "COM12", "COM3", "COM4"}));
    EXPECT_EQ(m_host.SelectedText(), "COM3");
    ClickOpen();
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{3}));
    ClickOpen();

    // The last port gone: the system's list is missing, which is no port at all, and says so in
    // no box, as it would at every device event.
    m_ports.m_ports.clear();
    m_ports.m_strError = "no serial device in /dev";
    Send(EDialogMessage::PortsChanged);
    EXPECT_TRUE(m_host.m_list.empty());
    EXPECT_EQ(m_host.m_nSelection, -1);
    EXPECT_TRUE(m_host.m_boxes.empty());
    ClickOpen();
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].strText, STR_NO_PORT_SELECTED);
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{3}));
}

// The port in use stays listed and selected while the link works it, lost or not, and leaves
// once closed; an adapter plugged in again under another number then takes the selection,
// unless the user has picked another port meanwhile.
TEST_F(DlgTest, APortGoneWhileInUseLeavesWhenClosedAndItsReturnIsSelected) {
    Start();
    ClickOpen();
    m_pPort->m_strFailure = "the device hung up";
    Send(EDialogMessage::PortReceive, 3);
    m_ports.m_ports = {"COM1", "COM4", "COM10", "COM11"};
    Send(EDialogMessage::PortsChanged);
    EXPECT_EQ(m_host.m_list, (std::vector<std::string>{"COM1", "COM10", "COM11", "COM3", "COM4"}));
    EXPECT_EQ(m_host.SelectedText(), "COM3");
    EXPECT_EQ(m_host.m_strTitle.rfind("COM3 lost", 0), 0u) << m_host.m_strTitle;

    Send(EDialogMessage::ClickedOpen);  // gives the reconnecting up
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
    EXPECT_EQ(m_host.m_list, (std::vector<std::string>{"COM1", "COM10", "COM11", "COM4"}));
    EXPECT_EQ(m_host.m_nSelection, -1);

    m_ports.m_ports = {"COM1", "COM4", "COM7", "COM10", "COM11"};
    Send(EDialogMessage::PortsChanged);
    EXPECT_EQ(m_host.SelectedText(), "COM7");
    ClickOpen();
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{3, 7}));
    EXPECT_TRUE(m_host.m_boxes.empty());

    // Gone while open, closed by the window's close: the list follows then too.
    m_ports.m_ports = {"COM1", "COM4", "COM10", "COM11"};
    Send(EDialogMessage::PortsChanged);
    EXPECT_EQ(m_host.SelectedText(), "COM7");
    ClickOpen();
    EXPECT_EQ(m_host.m_list, (std::vector<std::string>{"COM1", "COM10", "COM11", "COM4"}));

    // A pick after the selection left is the user's: an arrival does not take it over.
    Pick(0);
    m_ports.m_ports = {"COM1", "COM4", "COM8", "COM10", "COM11"};
    Send(EDialogMessage::PortsChanged);
    EXPECT_EQ(m_host.SelectedText(), "COM1");
}

// A selected port that goes while closed leaves at once, and the field empties.
TEST_F(DlgTest, ASelectedPortGoneWhileClosedLeavesAndNothingIsSelected) {
    Start();
    m_ports.m_ports = {"COM1", "COM4", "COM10", "COM11"};
    Send(EDialogMessage::PortsChanged);
    EXPECT_EQ(m_host.m_list, (std::vector<std::string>{"COM1", "COM10", "COM11", "COM4"}));
    EXPECT_EQ(m_host.m_nSelection, -1);
    EXPECT_TRUE(m_pPort->m_opened.empty());
    EXPECT_TRUE(m_host.m_boxes.empty());
}

// Places in the rate menu, lowest rate first.
constexpr std::uint32_t RATE_9600 = 0;
constexpr std::uint32_t RATE_115200 = 4;
constexpr std::uint32_t RATE_921600 = 7;

// Each port has its own rate: picked for the selected one, remembered, shown when the user
// selects a port, and used when it opens. A rate picked while the port is open counts from its
// next opening; the attempts that bring a lost link back keep the rate it was opened at.
TEST_F(DlgTest, TheRatePickedForAPortOpensIt) {
    m_settings.m_values[{CPortRates::SETTINGS_GROUP, "COM4"}] = "9600";
    Start();
    Send(EDialogMessage::RatePicked, RATE_921600);
    EXPECT_EQ(m_host.m_menu.nChosenRate, RATE_921600);
    EXPECT_EQ((m_settings.m_values[{CPortRates::SETTINGS_GROUP, "COM3"}]), "921600");
    ClickOpen();
    ASSERT_TRUE(m_pController->IsOpen());
    EXPECT_EQ(m_pPort->m_openedRates.back(), 921600u);

    Send(EDialogMessage::RatePicked, RATE_115200);
    EXPECT_EQ(m_host.m_menu.nChosenRate, RATE_115200);
    EXPECT_EQ(m_pPort->m_openedRates.size(), 1u) << "the open port is left as it is";
    m_pPort->m_strFailure = "the device hung up";
    Send(EDialogMessage::PortReceive, 3);
    Send(EDialogMessage::CaptureTimer, static_cast<std::uint32_t>(ECaptureTimer::Reconnect));
    Send(EDialogMessage::PortOpened, 3);
    ASSERT_TRUE(m_pController->IsOpen());
    EXPECT_EQ(m_pPort->m_openedRates.back(), 921600u);
    ClickOpen();  // closes
    ClickOpen();
    EXPECT_EQ(m_pPort->m_openedRates.back(), 115200u);

    Pick(4);  // COM4
    EXPECT_EQ(m_host.m_menu.nChosenRate, RATE_9600);
    ClickOpen();  // closes COM3
    ClickOpen();
    EXPECT_EQ(m_pPort->m_opened.back(), 4);
    EXPECT_EQ(m_pPort->m_openedRates.back(), 9600u);
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(DlgTest, TheCommandLineRateIsOfferedAndOpensEveryPort) {
    m_settings.m_values[{CPortRates::SETTINGS_GROUP, "COM3"}] = "9600";
    Start(250000u);
    ASSERT_EQ(m_host.m_menu.rates.size(), 13u);
    EXPECT_EQ(m_host.m_menu.rates[6], "250000 baud");
    EXPECT_EQ(m_host.m_menu.nChosenRate, 6u);
    ClickOpen();
    EXPECT_EQ(m_pPort->m_openedRates.back(), 250000u);
}

// What a port is reads in the dropped list alone: the entries, the pick, the sorting and what is
// remembered for a port stay its bare name.
TEST_F(DlgTest, WhatAPortIsShowsInTheDroppedListAlone) {
    m_ports.m_descriptions = {{"COM3", "Bluetooth, incoming: not for cameras"},
                              {"COM10", "USB Serial Port (FTDI)"}};
    Start();
    EXPECT_EQ(m_host.m_list, (std::vector<std::string>{"COM1", "COM10", "COM11", "COM3", "COM4"}));
    EXPECT_EQ(m_host.m_listed,
              (std::vector<std::string>{"COM1", "COM10 - USB Serial Port (FTDI)", "COM11",
                                        "COM3 - Bluetooth, incoming: not for cameras", "COM4"}));
    EXPECT_EQ(m_host.SelectedText(), "COM3");
    Pick(1);
    Send(EDialogMessage::RatePicked, RATE_9600);
    EXPECT_EQ((m_settings.m_values[{CPortRates::SETTINGS_GROUP, "COM10"}]), "9600");
    EXPECT_EQ(m_settings.m_values.size(), 1u);
}

TEST_F(DlgTest, ARateNeedsASelectedPortAndSaysWhenItIsNotRemembered) {
    Start();
    m_settings.m_strWriteFailure = "/home/u/.config/Moravik_BT/Moravik_BT.conf: access denied";
    Send(EDialogMessage::RatePicked, RATE_921600);
    EXPECT_EQ(m_host.m_menu.nChosenRate, RATE_921600) << "it counts this run all the same";
    Pick(NO_PORT);
    Send(EDialogMessage::RatePicked, RATE_9600);
    EXPECT_EQ(
        m_host.m_boxes,
        (std::vector<Box>{{std::string(STR_RATE_NOT_REMEMBERED) + m_settings.m_strWriteFailure,
                           EMessageIcon::Exclamation},
                          {STR_NO_PORT_FOR_RATE, EMessageIcon::Stop}}));
}

TEST_F(DlgTest, AboutRunsTheAboutBoxEachTimeItIsAsked) {
    Start();
    Send(EDialogMessage::AboutAsked);
    Send(EDialogMessage::AboutAsked);
    EXPECT_EQ(m_host.m_nAboutBoxes, 2);
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(DlgTest, CloseRequestClosesThePortFirst) {
    Start();
    ClickOpen();
    ASSERT_TRUE(m_pPort->IsOpen());
    Send(EDialogMessage::Close);
    EXPECT_EQ(*m_pPort->m_pCloses, 1);
    EXPECT_TRUE(m_host.m_bEnded);
}

// Esc and Enter end the window without the close handling; destroying it closes the port.
TEST_F(DlgTest, DestroyingTheWindowClosesAnOpenPort) {
    Start();
    ClickOpen();
    ASSERT_TRUE(m_pPort->IsOpen());
    const std::shared_ptr<int> pCloses = m_pPort->m_pCloses;
    m_pDlg.reset();
    EXPECT_EQ(*pCloses, 1);
}

// The window menu's folder: the chooser opens where pictures go now; a folder picked there
// takes the next picture and is remembered, and Cancel changes nothing.
TEST_F(DlgTest, AFolderPickedInTheWindowMenuTakesThePicturesAndIsRemembered) {
    Start();
    EXPECT_EQ(m_store.GetFolder(), m_pictures.Path());
    Send(EDialogMessage::FolderAsked);  // cancelled
    EXPECT_EQ(m_store.GetFolder(), m_pictures.Path());
    const CTempDir chosen("chosen");
    m_host.m_strChosenFolder = chosen.Path().string();
    Send(EDialogMessage::FolderAsked);
    EXPECT_EQ(m_host.m_chooserOpenedAt,
              (std::vector<std::string>{m_pictures.Path().string(), m_pictures.Path().string()}));
    EXPECT_EQ(m_store.GetFolder(), chosen.Path());
    EXPECT_EQ(
        (m_settings.m_values[{CPictureFolder::SETTINGS_GROUP, CPictureFolder::SETTINGS_NAME}]),
        chosen.Path().string());
    EXPECT_TRUE(m_host.m_boxes.empty());

    ClickOpen();
    m_pPort->Receive({0xFF, 0xD8, 0x01, 0xFF, 0xD9});
    Send(EDialogMessage::PortReceive);
    EXPECT_TRUE(fs::exists(chosen.Path() / "Moravik_0.jpg"));

    Start();  // the next run starts there
    EXPECT_EQ(m_store.GetFolder(), chosen.Path());
}

// A folder that cannot take pictures is refused with a box and the pictures stay where they
// went; one that cannot be remembered is used this run all the same, with a box.
TEST_F(DlgTest, AFolderThatCannotBeUsedOrRememberedSaysSo) {
    Start();
    m_host.m_strChosenFolder = (m_pictures.Path() / "gone").string();
    Send(EDialogMessage::FolderAsked);
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].icon, EMessageIcon::Exclamation);
    EXPECT_EQ(m_host.m_boxes[0].strText.rfind(STR_FOLDER_UNUSABLE, 0), 0u)
        << m_host.m_boxes[0].strText;
    EXPECT_NE(m_host.m_boxes[0].strText.find("gone"), std::string::npos);
    EXPECT_EQ(m_store.GetFolder(), m_pictures.Path());

    const CTempDir chosen("chosen");
    m_settings.m_strWriteFailure = "the settings file cannot be written";
    m_host.m_strChosenFolder = chosen.Path().string();
    Send(EDialogMessage::FolderAsked);
    ASSERT_EQ(m_host.m_boxes.size(), 2u);
    EXPECT_EQ(m_host.m_boxes[1].strText,
              std::string(STR_FOLDER_NOT_REMEMBERED) + m_settings.m_strWriteFailure);
    EXPECT_EQ(m_store.GetFolder(), chosen.Path());
}

// At start: the command line's folder stands for the remembered one; a remembered or given
// folder that has gone gives way to the folder the program started in, with one box.
TEST_F(DlgTest, AtStartAGoneFolderGivesWayToTheDefaultWithOneBox) {
    const CTempDir remembered("remembered");
    const CTempDir given("given");
    m_settings.m_values[{CPictureFolder::SETTINGS_GROUP, CPictureFolder::SETTINGS_NAME}] =
        remembered.Path().string();
    Start(std::nullopt, given.Path());
    EXPECT_EQ(m_store.GetFolder(), given.Path());
    EXPECT_TRUE(m_host.m_boxes.empty());

    m_settings.m_values[{CPictureFolder::SETTINGS_GROUP, CPictureFolder::SETTINGS_NAME}] =
        (remembered.Path() / "gone").string();
    Start();
    EXPECT_EQ(m_store.GetFolder(), m_pictures.Path());
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_NE(m_host.m_boxes[0].strText.find("gone"), std::string::npos);
    EXPECT_NE(m_host.m_boxes[0].strText.find(m_pictures.Path().string()), std::string::npos);
}

}  // namespace

namespace {

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string strLine; std::getline(in, strLine);) {
        lines.push_back(strLine);
    }
    return lines;
}

// Ticked, Video records a film of the pictures it saves, numbered after the highest film in the
// folder, until Video is unticked; the title shows the length meanwhile, and the tick is
// remembered for the next run.
TEST_F(DlgTest, RecordVideoIsARememberedCheckItemAndRecordsWhatVideoSaves) {
    std::ofstream(m_pictures.Path() / "Moravik_6.avi") << "an older film";
    Start();
    Send(EDialogMessage::RecordToggled);
    EXPECT_TRUE(m_host.m_menu.bRecord);
    EXPECT_EQ((m_settings.m_values[{CRecordChoice::SETTINGS_GROUP, CRecordChoice::SETTINGS_NAME}]),
              "1");
    const Bytes picture = ReadTestImage("quadrants_64x48.jpg");
    ASSERT_FALSE(picture.empty());

    ClickOpen();
    m_pPort->Receive(picture);  // a Snapshot's: video is not on
    Send(EDialogMessage::PortReceive);
    Send(EDialogMessage::ClickedVideo, 1);
    for (int i = 0; i < 2; ++i) {
        m_pPort->Receive(picture);
        Send(EDialogMessage::PortReceive);
    }
    EXPECT_NE(m_host.m_strTitle.find(STR_RECORDING), std::string::npos) << m_host.m_strTitle;
    Send(EDialogMessage::ClickedVideo, 0);
    EXPECT_EQ(m_host.m_strTitle.find(STR_RECORDING), std::string::npos) << m_host.m_strTitle;
    EXPECT_TRUE(m_host.m_boxes.empty());

    ASSERT_TRUE(fs::exists(m_pictures.Path() / "Moravik_7.avi"));
    const std::vector<std::string> rows = ReadLines(m_pictures.Path() / "Moravik_7.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].rfind("0,1,", 0), 0u) << rows[1];  // picture 0 is file 1: not the Snapshot
    EXPECT_EQ(rows[2].rfind("1,2,", 0), 0u) << rows[2];

    // Video again, recording unticked meanwhile: no film.
    Send(EDialogMessage::RecordToggled);
    Send(EDialogMessage::ClickedVideo, 1);
    m_pPort->Receive(picture);
    Send(EDialogMessage::PortReceive);
    EXPECT_FALSE(fs::exists(m_pictures.Path() / "Moravik_8.avi"));
    Send(EDialogMessage::RecordToggled);  // on again, for the next run
    Send(EDialogMessage::Close);          // ends the film the next picture started
    Start();
    EXPECT_TRUE(m_host.m_menu.bRecord);
}

// Ticked, the camera is shared on the remembered port, and a box gives the addresses; the title
// counts the viewers; unticked, the share ends. The tick and its port are remembered, and the
// next run shares again from its start.
TEST_F(DlgTest, ShareStreamIsARememberedCheckItemThatStartsAndEndsTheShare) {
    const auto Remembered = [this](const char* szName) {
        return m_settings.m_values[{CShareChoice::SETTINGS_GROUP, szName}];
    };
    Start();
    EXPECT_TRUE(m_share.m_starts.empty());
    EXPECT_FALSE(m_host.m_menu.bShare);
    EXPECT_EQ(m_host.m_strTitle, STR_MAIN_CAPTION);

    Send(EDialogMessage::ShareToggled);
    EXPECT_EQ(m_share.m_starts, std::vector<std::string>{"8080"});
    EXPECT_TRUE(m_share.IsSharing());
    EXPECT_TRUE(m_host.m_menu.bShare);
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].icon, EMessageIcon::None);
    EXPECT_EQ(m_host.m_boxes[0].strText,
              std::string(STR_SHARING_AT) +
                  "\nhttp://127.0.0.1:8080/stream.mjpg\nhttp://127.0.0.1:8080/snapshot.jpg");
    EXPECT_EQ(Remembered(CShareChoice::SETTINGS_NAME), "1");
    EXPECT_EQ(Remembered(CShareChoice::PORT_NAME), "8080");

    // A viewer comes: the next event's title counts it; a picture reaches the share.
    m_share.m_nViewers = 2;
    ClickOpen();
    EXPECT_EQ(m_host.m_strTitle, "COM3 open | shared: 2 viewers");
    m_pPort->Receive(ReadTestImage("quadrants_64x48.jpg"));
    Send(EDialogMessage::PortReceive);
    EXPECT_EQ(m_share.m_nPictures, 1);

    Send(EDialogMessage::ShareToggled);
    EXPECT_FALSE(m_share.IsSharing());
    EXPECT_FALSE(m_host.m_menu.bShare);
    EXPECT_EQ(m_host.m_strTitle, "COM3 open");
    EXPECT_EQ(Remembered(CShareChoice::SETTINGS_NAME), "0");
    EXPECT_EQ(m_host.m_boxes.size(), 1u);

    // On again, on a port the user set in the settings; the next run shares from its start.
    m_settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::PORT_NAME}] = "8090";
    Send(EDialogMessage::ShareToggled);
    Send(EDialogMessage::Close);
    m_share.Stop();  // main's, as the program ends
    Start();
    EXPECT_EQ(m_share.m_starts, (std::vector<std::string>{"8080", "8090", "8090"}));
    EXPECT_TRUE(m_host.m_menu.bShare);
    EXPECT_EQ(m_host.m_strTitle, "Moravik_BT | shared: 2 viewers");
}

// A share that cannot start (a port in use) says why in a box under its fixed line, leaves the
// item unticked and the window unshared; the user's failed tick is remembered as off, while a
// remembered share that fails at start stays on for the next run. A tick that cannot be
// remembered says so, and counts all the same.
TEST_F(DlgTest, AShareThatCannotStartOrBeRememberedSaysSo) {
    m_settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::SETTINGS_NAME}] = "1";
    m_share.m_strFailure = "127.0.0.1:8080: the port is in use by another program";
    Start();
    const Box refused{std::string(STR_SHARE_FAILED) + "\n" + m_share.m_strFailure,
                      EMessageIcon::Exclamation};
    EXPECT_EQ(m_host.m_boxes, std::vector<Box>{refused});
    EXPECT_FALSE(m_host.m_menu.bShare);
    EXPECT_EQ(m_host.m_strTitle, STR_MAIN_CAPTION);
    EXPECT_EQ((m_settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::SETTINGS_NAME}]),
              "1");

    Send(EDialogMessage::ShareToggled);
    EXPECT_EQ(m_host.m_boxes, (std::vector<Box>{refused, refused}));
    EXPECT_FALSE(m_host.m_menu.bShare);
    EXPECT_EQ((m_settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::SETTINGS_NAME}]),
              "0");

    m_share.m_strFailure.clear();
    m_settings.m_strWriteFailure = "the settings file is read-only";
    m_host.m_boxes.clear();
    Send(EDialogMessage::ShareToggled);
    EXPECT_TRUE(m_share.IsSharing());
    EXPECT_TRUE(m_host.m_menu.bShare);
    ASSERT_EQ(m_host.m_boxes.size(), 2u);
    EXPECT_EQ(m_host.m_boxes[1],
              (Box{std::string(STR_SHARE_NOT_REMEMBERED) + "the settings file is read-only",
                   EMessageIcon::Exclamation}));
}

// --serve shares from the start on its address, ticking the item, whatever was remembered, and
// is not remembered itself. A stored port that is no port gives way to the default.
TEST_F(DlgTest, ServeSharesFromTheStartWithoutBeingRemembered) {
    m_settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::SETTINGS_NAME}] = "0";
    m_settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::PORT_NAME}] = "80800";
    Start(std::nullopt, std::nullopt, "0.0.0.0:9000");
    EXPECT_EQ(m_share.m_starts, std::vector<std::string>{"0.0.0.0:9000"});
    EXPECT_TRUE(m_host.m_menu.bShare);
    EXPECT_EQ(m_host.m_strTitle, "Moravik_BT | shared: 0 viewers");
    EXPECT_EQ((m_settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::SETTINGS_NAME}]),
              "0");
    Send(EDialogMessage::ShareToggled);  // off
    Send(EDialogMessage::ShareToggled);  // on again: the menu's own port
    EXPECT_EQ(m_share.m_starts, (std::vector<std::string>{"0.0.0.0:9000", "8080"}));
}

// A film that cannot be written says so with its path, and video goes on saving pictures.
TEST_F(DlgTest, AFilmThatCannotBeCreatedSaysSoAndVideoGoesOn) {
    m_settings.m_values[{CRecordChoice::SETTINGS_GROUP, CRecordChoice::SETTINGS_NAME}] = "1";
    Start();
    m_recorder.SetFile(m_pictures.Path() / "no folder" / "film.avi");
    ClickOpen();
    Send(EDialogMessage::ClickedVideo, 1);
    const Bytes picture = ReadTestImage("quadrants_64x48.jpg");
    const std::size_t nWritesBefore = m_pPort->m_written.size();
    m_pPort->Receive(picture);
    Send(EDialogMessage::PortReceive);
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].icon, EMessageIcon::Stop);
    EXPECT_NE(m_host.m_boxes[0].strText.find("film.avi"), std::string::npos)
        << m_host.m_boxes[0].strText;
    EXPECT_GT(m_pPort->m_written.size(), nWritesBefore);  // the next picture was asked for
    m_pPort->Receive(picture);
    Send(EDialogMessage::PortReceive);
    EXPECT_EQ(m_host.m_boxes.size(), 1u);  // said once, not at every picture
    EXPECT_TRUE(fs::exists(m_pictures.Path() / "Moravik_1.jpg"));
}

// The system's word that the open port's device was removed loses the link at once, to be
// opened again by itself; another port's removal, or one the list never showed, changes
// nothing.
TEST_F(DlgTest, ARemovalNamingTheOpenPortLosesTheLinkAtOnce) {
    Start();
    ClickOpen();  // COM3, fourth in the list
    ASSERT_TRUE(m_pPort->IsOpen());
    for (const std::uint32_t nOther : {0u, 4u, NO_PORT}) {
        Send(EDialogMessage::PortRemoved, nOther);
        EXPECT_TRUE(m_pPort->IsOpen()) << nOther;
    }
    Send(EDialogMessage::PortRemoved, 3);
    EXPECT_FALSE(m_pPort->IsOpen());
    EXPECT_EQ(m_pController->GetLinkState(), ELinkState::Lost);
    EXPECT_GT(m_host.m_nReconnectMs, 0);
    EXPECT_TRUE(m_host.m_boxes.empty());
    Send(EDialogMessage::CaptureTimer, static_cast<std::uint32_t>(ECaptureTimer::Reconnect));
    Send(EDialogMessage::PortOpened);
    EXPECT_TRUE(m_pPort->IsOpen());
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{3, 3}));
}

// Before the computer sleeps the film's pictures reach the disk and the port is let go; on
// waking it is opened again at once, without the reconnect pause, video asks for the next
// picture and the same film goes on.
TEST_F(DlgTest, SleepLetsThePortGoAndWakingOpensItAgainAndVideoGoesOn) {
    m_settings.m_values[{CRecordChoice::SETTINGS_GROUP, CRecordChoice::SETTINGS_NAME}] = "1";
    Start();
    ClickOpen();
    Send(EDialogMessage::ClickedVideo, 1);
    const Bytes picture = ReadTestImage("quadrants_64x48.jpg");
    m_pPort->Receive(picture);
    Send(EDialogMessage::PortReceive);
    Send(EDialogMessage::Suspending);
    EXPECT_FALSE(m_pPort->IsOpen());
    EXPECT_EQ(*m_pPort->m_pCloses, 1);
    EXPECT_EQ(ReadLines(m_pictures.Path() / "Moravik_0.csv").size(), 2u);

    const std::size_t nWritten = m_pPort->m_written.size();
    Send(EDialogMessage::Resumed);
    EXPECT_EQ(m_host.m_nReconnectMs, 0) << "no pause waited for";
    Send(EDialogMessage::PortOpened);
    EXPECT_TRUE(m_pPort->IsOpen());
    EXPECT_EQ(m_pPort->m_opened, (std::vector<std::int32_t>{3, 3}));
    EXPECT_EQ(m_pPort->m_written.size(), nWritten + 1) << "video asked for the next picture";
    m_pPort->Receive(picture);
    Send(EDialogMessage::PortReceive);
    Send(EDialogMessage::ClickedVideo, 0);
    EXPECT_EQ(ReadLines(m_pictures.Path() / "Moravik_0.csv").size(), 3u);
    EXPECT_FALSE(fs::exists(m_pictures.Path() / "Moravik_1.avi"));
    EXPECT_TRUE(m_host.m_boxes.empty());
}

// Logoff or shutdown: the line's settings go back and the film ends whole, as on Close; the
// window is not ended, as the process goes with the session.
TEST_F(DlgTest, TheSessionsEndClosesThePortAndEndsTheFilm) {
    m_settings.m_values[{CRecordChoice::SETTINGS_GROUP, CRecordChoice::SETTINGS_NAME}] = "1";
    Start();
    ClickOpen();
    Send(EDialogMessage::ClickedVideo, 1);
    m_pPort->Receive(ReadTestImage("quadrants_64x48.jpg"));
    Send(EDialogMessage::PortReceive);
    ASSERT_TRUE(m_recording.IsRecording());
    Send(EDialogMessage::EndSession);
    EXPECT_EQ(*m_pPort->m_pCloses, 1);
    EXPECT_FALSE(m_recording.IsRecording());
    EXPECT_EQ(ReadLines(m_pictures.Path() / "Moravik_0.csv").size(), 2u);
    EXPECT_EQ(m_host.m_strOpenCaption, STR_OPEN);
    EXPECT_FALSE(m_host.m_bEnded);
    EXPECT_TRUE(m_host.m_boxes.empty());
}

}  // namespace
