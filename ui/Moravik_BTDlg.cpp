#include "ui/Moravik_BTDlg.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "capture/CaptureController.h"
#include "capture/RecordingSink.h"
#include "res/Strings.h"
#include "serial/IPortList.h"
#include "ui/AboutDlg.h"
#include "ui/IStreamShare.h"
#include "ui/LinkStatusText.h"
#include "ui/PictureFolder.h"
#include "ui/PortRates.h"
#include "ui/RecordChoice.h"
#include "ui/ShareChoice.h"

namespace {
// The entry shown fourth in the sorted list is selected at start.
constexpr std::size_t INITIAL_PORT_INDEX = 3;

// The list is sorted as text, case aside, as the toolkits' sorted lists sort; equal entries keep
// their order.
bool ShownBefore(const SerialPortEntry& a, const SerialPortEntry& b) {
    return std::lexicographical_compare(
        a.strText.begin(), a.strText.end(), b.strText.begin(), b.strText.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

bool Lists(const std::vector<SerialPortEntry>& ports, const SerialPortEntry& port) {
    return std::any_of(ports.begin(), ports.end(),
                       [&](const SerialPortEntry& p) { return p.strText == port.strText; });
}
}  // namespace

CMoravik_BTDlg::CMoravik_BTDlg(IDialogHost& host, CCaptureController& controller,
                               CRecordingSink& recording, IPortList& portList, CPortRates& rates,
                               CPictureFolder& pictures, CRecordChoice& record, IStreamShare& share,
                               CShareChoice& shareChoice)
    : m_host(host),
      m_controller(controller),
      m_recording(recording),
      m_portList(portList),
      m_rates(rates),
      m_pictures(pictures),
      m_record(record),
      m_share(share),
      m_shareChoice(shareChoice) {}

// The window's close ends a recording where its failure can be shown; here the window is gone,
// and a recording that fails to end keeps what it had (the recorder cuts it back).
CMoravik_BTDlg::~CMoravik_BTDlg() {
    if (m_controller.IsOpen() || m_controller.IsOpening()) {
        static_cast<void>(m_controller.Close());
    }
}

int CMoravik_BTDlg::DoModal() {
    return m_host.RunModal(*this);
}

// The title follows the link after every event, before a box for an error can hold the thread.
// A port gone from the system leaves the list once the event has closed it, however it closed.
void CMoravik_BTDlg::OnMessage(EDialogMessage message, std::uint32_t nParam) {
    std::optional<std::string> strError;
    try {
        if (const Outcome handled = HandleMessage(message, nParam); !handled) {
            strError = handled.strLine;
        }
    } catch (const std::exception& e) {
        strError = e.what();
    }
    try {
        ShowLinkStatus();
        if (std::any_of(m_ports.begin(), m_ports.end(),
                        [this](const SerialPortEntry& port) { return HasVanished(port); })) {
            FollowPresentPorts();
        }
    } catch (const std::exception& e) {
        if (!strError) {
            strError = e.what();
        }
    }
    if (strError) {
        m_host.ShowMessageBox(*strError, EMessageIcon::Stop);
    }
}

// Set only when it changes: video changes its figures a few times a second at the most.
void CMoravik_BTDlg::ShowLinkStatus() {
    if (!m_bInitialised) {
        return;
    }
    const std::string strTitle = WindowTitle(m_controller.GetLinkStatus());
    if (strTitle != m_strTitle) {
        m_strTitle = strTitle;
        m_host.SetWindowTitle(strTitle);
    }
}

Outcome CMoravik_BTDlg::HandleMessage(EDialogMessage message, std::uint32_t nParam) {
    switch (message) {
        case EDialogMessage::InitDialog:
            OnInitDialog();
            break;
        case EDialogMessage::Close:
            return OnClose();
        case EDialogMessage::PortReceive:
            return OnPortReceive();
        case EDialogMessage::PortOpened:
            OnPortOpened();
            break;
        case EDialogMessage::CaptureTimer:
            return OnCaptureTimer(static_cast<ECaptureTimer>(nParam));
        case EDialogMessage::ClickedOpen:
            return OnBnClickedOpen();
        case EDialogMessage::ClickedSnapshot:
            OnBnClickedSnapshot();
            break;
        case EDialogMessage::ClickedVideo:
            return OnBnClickedVideo(nParam != 0);
        case EDialogMessage::PortPicked:
            OnPortPicked(nParam);
            break;
        case EDialogMessage::RatePicked:
            OnRateChosen(nParam);
            break;
        case EDialogMessage::RecordToggled:
            return OnRecordChosen();
        case EDialogMessage::ShareToggled:
            OnShareChosen();
            break;
        case EDialogMessage::FolderAsked:
            OnChooseFolder();
            break;
        case EDialogMessage::AboutAsked: {
            CAboutDlg about(m_host);
            about.DoModal();
            break;
        }
        case EDialogMessage::PortsChanged:
            OnPortsChanged(false);
            break;
        case EDialogMessage::EndSession:
            return OnEndSession();
        case EDialogMessage::PortRemoved:
            return OnPortRemoved(nParam);
        case EDialogMessage::Suspending:
            return OnSuspending();
        case EDialogMessage::Resumed:
            m_controller.Resume();
            break;
    }
    return Outcome::Ok();
}

void CMoravik_BTDlg::OnInitDialog() {
    m_offeredRates = m_rates.Offered();
    // Nothing records yet, so there is nothing to end that could fail.
    static_cast<void>(m_recording.SetRecording(m_record.IsOn()));
    OnPortsChanged(true);
    m_controller.SetFrontEnd(&m_host, &m_host);
    m_strTitle = STR_MAIN_CAPTION;  // the template's
    m_bInitialised = true;
    if (const Outcome started = m_pictures.Start(); !started) {
        m_host.ShowMessageBox(started.strLine, EMessageIcon::Exclamation);
    }
    // A share that cannot start now stays remembered: the port may be free at the next start.
    if (const std::optional<std::string> strListen = m_shareChoice.AtStart()) {
        StartSharing(*strListen);
    }
}

// The box keeps its fixed first line; the second says why, so the user can act on it. It says
// so at start alone: later a list that cannot be read counts as no port present, as the
// system's list is missing when the last port has gone (Linux: no serial device; Windows: no
// SerialComm key), and every device event would repeat a box.
void CMoravik_BTDlg::OnPortsChanged(bool bAtStart) {
    std::vector<SerialPortEntry> ports;
    if (const Outcome read = m_portList.ReadPorts(&ports); !read) {
        ports.clear();
        if (bAtStart) {
            m_host.ShowMessageBox(read.strLine.empty()
                                      ? STR_NO_SERIAL_PORTS
                                      : STR_NO_SERIAL_PORTS + ("\n" + read.strLine),
                                  EMessageIcon::None);
        }
    }
    m_present = std::move(ports);
    if (bAtStart) {
        m_ports = m_present;
        std::stable_sort(m_ports.begin(), m_ports.end(), ShownBefore);
        if (m_ports.size() > INITIAL_PORT_INDEX) {
            m_selected = m_ports[INITIAL_PORT_INDEX];
        }
    }
    FollowPresentPorts();
}

// Nothing else is picked for the user: the entry chosen at start is chosen at start alone.
void CMoravik_BTDlg::FollowPresentPorts() {
    std::erase_if(m_ports, [this](const SerialPortEntry& port) { return HasVanished(port); });
    std::vector<SerialPortEntry> arrived;  // in the system's order
    std::copy_if(m_present.begin(), m_present.end(), std::back_inserter(arrived),
                 [this](const SerialPortEntry& port) { return !Lists(m_ports, port); });
    m_ports.insert(m_ports.end(), arrived.begin(), arrived.end());
    std::stable_sort(m_ports.begin(), m_ports.end(), ShownBefore);
    if (m_selected && !Lists(m_ports, *m_selected)) {
        m_selected.reset();
        m_bSelectionLeft = true;
    }
    if (m_bSelectionLeft && !arrived.empty()) {
        m_bSelectionLeft = false;
        m_selected = arrived.front();
    }
    std::vector<std::string> entries;
    std::vector<std::string> listed;
    std::optional<std::size_t> nSelected;
    for (const SerialPortEntry& port : m_ports) {
        if (m_selected && port.strText == m_selected->strText) {
            nSelected = entries.size();
        }
        entries.push_back(port.strText);
        listed.push_back(ListedText(port));
    }
    m_host.ShowPorts(entries, nSelected, listed);
    ShowMenu();
}

// The port the link works (connecting, open, lost or reconnecting) stays, so the button and the
// title keep speaking of an entry the user can see.
bool CMoravik_BTDlg::HasVanished(const SerialPortEntry& port) const {
    return !Lists(m_present, port) && (m_controller.GetLinkState() == ELinkState::Closed ||
                                       m_controller.GetLinkStatus().strPort != port.strText);
}

void CMoravik_BTDlg::OnPortPicked(std::uint32_t nPlace) {
    m_bSelectionLeft = false;
    m_selected = nPlace < m_ports.size() ? std::optional(m_ports[nPlace]) : std::nullopt;
    ShowMenu();
}

// The rates sit beside About, where the window's other choices are: the template's controls
// stay as they are.
void CMoravik_BTDlg::ShowMenu() {
    WindowMenu menu;
    for (const std::uint32_t nRate : m_offeredRates) {
        menu.rates.push_back(std::to_string(nRate) + STR_BAUD);
    }
    if (m_selected) {
        const auto it = std::find(m_offeredRates.begin(), m_offeredRates.end(),
                                  m_rates.RateFor(m_selected->strName));
        if (it != m_offeredRates.end()) {
            menu.nChosenRate = static_cast<std::size_t>(it - m_offeredRates.begin());
        }
    }
    menu.bRecord = m_recording.IsRecordingOn();
    menu.bShare = m_share.IsSharing();
    m_host.ShowMenu(menu);
}

// A rate belongs to a port: with none selected there is nothing to give it to.
void CMoravik_BTDlg::OnRateChosen(std::size_t nIndex) {
    if (!m_selected) {
        m_host.ShowMessageBox(STR_NO_PORT_FOR_RATE, EMessageIcon::Stop);
        return;
    }
    const Outcome remembered = m_rates.Choose(m_selected->strName, m_offeredRates.at(nIndex));
    ShowMenu();
    if (!remembered) {
        m_host.ShowMessageBox(STR_RATE_NOT_REMEMBERED + remembered.strLine,
                              EMessageIcon::Exclamation);
    }
}

// A folder that cannot take pictures is refused before anything changes; one that cannot be
// remembered is used this run all the same.
void CMoravik_BTDlg::OnChooseFolder() {
    const std::optional<std::string> strFolder =
        m_host.ChooseFolder(STR_SAVE_FOLDER_TITLE, m_pictures.Current());
    if (!strFolder) {
        return;
    }
    if (const Outcome chosen = m_pictures.Choose(*strFolder); !chosen) {
        m_host.ShowMessageBox(chosen.strLine, EMessageIcon::Exclamation);
    }
}

// Ticked during Video, the next picture starts a film; unticked, the film under way ends.
Outcome CMoravik_BTDlg::OnRecordChosen() {
    const bool bOn = !m_recording.IsRecordingOn();
    const Outcome remembered = m_record.Choose(bOn);
    Outcome recorded = m_recording.SetRecording(bOn);
    ShowMenu();
    if (!remembered) {
        m_host.ShowMessageBox(STR_RECORD_NOT_REMEMBERED + remembered.strLine,
                              EMessageIcon::Exclamation);
    }
    return recorded;
}

// A share that failed to start leaves the item unticked, and is remembered so.
void CMoravik_BTDlg::OnShareChosen() {
    if (m_share.IsSharing()) {
        m_share.Stop();
        ShowMenu();
    } else {
        StartSharing(m_shareChoice.Chosen());
    }
    if (const Outcome remembered = m_shareChoice.Choose(m_share.IsSharing()); !remembered) {
        m_host.ShowMessageBox(STR_SHARE_NOT_REMEMBERED + remembered.strLine,
                              EMessageIcon::Exclamation);
    }
}

// The addresses are the only place the user reads them, the token too when one is asked for.
void CMoravik_BTDlg::StartSharing(const std::string& strListen) {
    const OutcomeOf<std::vector<std::string>> urls = m_share.Start(strListen);
    ShowMenu();
    if (!urls) {
        m_host.ShowMessageBox(STR_SHARE_FAILED + ("\n" + urls.Line()), EMessageIcon::Exclamation);
        return;
    }
    std::string strText = STR_SHARING_AT;
    for (const std::string& strUrl : *urls) {
        strText += "\n" + strUrl;
    }
    m_host.ShowMessageBox(strText, EMessageIcon::None);
}

// A port that stopped receiving and is not reconnected has been closed: the button offers to
// open it again.
Outcome CMoravik_BTDlg::OnPortReceive() {
    return FollowClosing(m_controller.OnPortReceive());
}

// A drain that waited on its timer is a receive notification like any other.
Outcome CMoravik_BTDlg::OnCaptureTimer(ECaptureTimer timer) {
    return FollowClosing(m_controller.OnTimer(timer));
}

Outcome CMoravik_BTDlg::FollowClosing(Outcome handled) {
    if (!handled && m_controller.GetLinkState() == ELinkState::Closed) {
        m_host.SetOpenText(STR_OPEN);
    }
    return handled;
}

// The port opened is the picked entry, as the port list gave it, never text typed into the
// edit field; the pick is looked at before the port's state, on the closing click too. Opening
// runs off the window thread, as a Bluetooth port takes seconds to connect: meanwhile the title
// says so and the button, already "Close", gives the opening up. While a lost link is being
// reconnected the button also reads "Close", and ends that.
Outcome CMoravik_BTDlg::OnBnClickedOpen() {
    if (!m_selected) {
        m_host.ShowMessageBox(STR_NO_PORT_SELECTED, EMessageIcon::Stop);
        return Outcome::Ok();
    }
    if (m_controller.GetLinkState() != ELinkState::Closed) {
        m_host.SetOpenText(STR_OPEN);  // closed even when a recording fails to end
        return m_controller.Close();
    }
    m_controller.SetLineRate(m_rates.RateFor(m_selected->strName));
    m_controller.BeginOpen(*m_selected);
    m_host.SetOpenText(STR_CLOSE);
    return Outcome::Ok();
}

// An opening the user gave up, or an attempt to reconnect, announces nothing that counts here
// (Waiting).
void CMoravik_BTDlg::OnPortOpened() {
    const OpenStep step = m_controller.OnPortOpened();
    if (step.step != EOpenStep::Failed) {
        return;
    }
    m_host.SetOpenText(STR_OPEN);
    // The fixed first line, then why, so the user can act on it.
    const std::string& strWhy = step.why.strLine;
    m_host.ShowMessageBox(strWhy.empty() ? STR_OPEN_FAILED : STR_OPEN_FAILED + ("\n" + strWhy),
                          EMessageIcon::Exclamation);
}

void CMoravik_BTDlg::OnBnClickedSnapshot() {
    if (!m_controller.IsOpen()) {
        m_host.ShowMessageBox(STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation);
        return;
    }
    m_controller.RequestSnapshot();
}

// While the port is closed the box keeps the tick the click gave it but video mode does not
// change; the next click with the port open follows the box again. While a lost link is being
// reconnected the box is followed at once, so the video the user stopped does not resume.
Outcome CMoravik_BTDlg::OnBnClickedVideo(bool bTicked) {
    const ELinkState state = m_controller.GetLinkState();
    if (state != ELinkState::Lost && state != ELinkState::Reconnecting && !m_controller.IsOpen()) {
        m_host.ShowMessageBox(STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation);
        return Outcome::Ok();
    }
    return m_controller.SetVideo(bTicked);
}

// The line's settings go back, and a film or a picture under way ends as on Close: nothing of
// them waits for a window that is never closed.
Outcome CMoravik_BTDlg::OnEndSession() {
    m_host.SetOpenText(STR_OPEN);
    return CloseAll();
}

// Only the port the link runs on counts: another one's removal changes the list alone.
Outcome CMoravik_BTDlg::OnPortRemoved(std::uint32_t nPlace) {
    if (nPlace >= m_ports.size() || m_ports[nPlace].strName != m_controller.GetPort().strName) {
        return Outcome::Ok();
    }
    return m_controller.PortRemoved();
}

// What the film has been handed reaches the disk before the computer sleeps (a sleep may end in
// a flat battery), and the link is let go, to be opened again on waking.
Outcome CMoravik_BTDlg::OnSuspending() {
    Outcome synced = m_recording.BringToDisk();
    m_controller.Suspend();
    return synced;
}

// The port closes, and the recording ends, before the window goes away; the window goes even
// when the recording fails to end, and the box says so.
Outcome CMoravik_BTDlg::OnClose() {
    Outcome closed = CloseAll();
    m_host.EndWindow();
    return closed;
}

Outcome CMoravik_BTDlg::CloseAll() {
    if (m_controller.GetLinkState() != ELinkState::Closed || m_controller.IsOpening()) {
        return m_controller.Close();
    }
    return m_recording.StopRecording();
}
