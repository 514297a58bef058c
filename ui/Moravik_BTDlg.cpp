#include "ui/Moravik_BTDlg.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "capture/CaptureController.h"
#include "capture/RecordingSink.h"
#include "res/Strings.h"
#include "res/resource.h"
#include "serial/IPortList.h"
#include "serial/LineRate.h"
#include "ui/AboutDlg.h"
#include "ui/LinkStatusText.h"
#include "ui/PictureFolder.h"
#include "ui/PortRates.h"
#include "ui/RecordChoice.h"

namespace {
// The entry shown fourth in the sorted list is selected at start.
constexpr int INITIAL_PORT_INDEX = 3;
constexpr std::uint32_t SYSCOMMAND_MASK = 0xFFF0;

std::uint32_t RateCommand(std::size_t nIndex) {
    return IDM_LINE_RATE_FIRST + static_cast<std::uint32_t>(nIndex) * IDM_LINE_RATE_STEP;
}
}  // namespace

CMoravik_BTDlg::CMoravik_BTDlg(IDialogHost& host, CCaptureController& controller,
                               CRecordingSink& recording, IPortList& portList, CPortRates& rates,
                               CPictureFolder& pictures, CRecordChoice& record)
    : m_host(host),
      m_controller(controller),
      m_recording(recording),
      m_portList(portList),
      m_rates(rates),
      m_pictures(pictures),
      m_record(record) {}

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
        case EDialogMessage::SysCommand:
            return OnSysCommand(nParam);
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
            return OnBnClickedVideo();
        case EDialogMessage::PortSelected:
            m_bSelectionLeft = false;
            ShowSelectedRate();
            break;
        case EDialogMessage::PortsChanged:
            OnPortsChanged();
            break;
        case EDialogMessage::EndSession:
            return OnEndSession();
    }
    return Outcome::Ok();
}

void CMoravik_BTDlg::OnInitDialog() {
    if (m_host.HasSystemMenu()) {
        m_host.AppendMenuSeparator();
        AppendRateMenu();
        m_host.AppendMenuItem(IDM_RECORD_VIDEO, STR_RECORD_VIDEO_MENU);
        m_host.AppendMenuItem(IDM_SAVE_FOLDER, STR_SAVE_FOLDER_MENU);
        const std::string strAbout = STR_ABOUT_MENU;
        if (!strAbout.empty()) {
            m_host.AppendMenuItem(IDM_ABOUT, strAbout);
        }
    }
    m_host.SetWindowIcons();
    FillPortList();
    m_host.SelectPortEntry(INITIAL_PORT_INDEX);
    ShowSelectedRate();
    m_controller.SetFrontEnd(&m_host, &m_host);
    const bool bRecord = m_record.IsOn();
    // Nothing records yet, so there is nothing to end that could fail.
    static_cast<void>(m_recording.SetRecording(bRecord));
    if (m_host.HasSystemMenu()) {
        m_host.CheckMenuItem(IDM_RECORD_VIDEO, bRecord);
    }
    m_host.SetProgressRange(0, 100);
    m_strTitle = STR_MAIN_CAPTION;  // the template's
    m_bInitialised = true;
    if (const Outcome started = m_pictures.Start(); !started) {
        m_host.ShowMessageBox(started.strLine, EMessageIcon::Exclamation);
    }
}

// The box keeps its fixed first line; the second says why, so the user can act on it.
void CMoravik_BTDlg::FillPortList() {
    std::vector<SerialPortEntry> ports;
    if (const Outcome read = m_portList.ReadPorts(&ports); !read) {
        m_host.ShowMessageBox(read.strLine.empty() ? STR_NO_SERIAL_PORTS
                                                   : STR_NO_SERIAL_PORTS + ("\n" + read.strLine),
                              EMessageIcon::None);
        return;
    }
    for (const SerialPortEntry& port : ports) {
        m_host.AddPortEntry(port.strText);
    }
    m_ports = ports;
    m_present = std::move(ports);
}

// The box said at start that the list could not be read; a list that cannot be read later counts
// as no port present, as the system's list is missing when the last port has gone (Linux: no
// serial device; Windows: no SerialComm key), and every device event would repeat a box.
void CMoravik_BTDlg::OnPortsChanged() {
    std::vector<SerialPortEntry> ports;
    if (!m_portList.ReadPorts(&ports)) {
        ports.clear();
    }
    m_present = std::move(ports);
    FollowPresentPorts();
}

void CMoravik_BTDlg::FollowPresentPorts() {
    std::optional<std::string> strSelected;
    if (const SerialPortEntry* pSelected = SelectedPort(); pSelected != nullptr) {
        strSelected = pSelected->strText;
    }
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        if (!HasVanished(*it)) {
            ++it;
            continue;
        }
        const int nIndex = FindEntry(it->strText);
        if (nIndex >= 0) {
            m_host.RemovePortEntry(nIndex);
        }
        it = m_ports.erase(it);
    }
    std::vector<SerialPortEntry> arrived;
    for (const SerialPortEntry& port : m_present) {
        if (!IsListed(port)) {
            m_host.AddPortEntry(port.strText);
            m_ports.push_back(port);
            arrived.push_back(port);
        }
    }
    FollowSelection(strSelected, arrived);
}

// Nothing else is selected for the user: the entry chosen at start is chosen at start alone.
void CMoravik_BTDlg::FollowSelection(const std::optional<std::string>& strSelected,
                                     const std::vector<SerialPortEntry>& arrived) {
    if (strSelected) {
        const int nIndex = FindEntry(*strSelected);
        if (nIndex >= 0) {
            if (m_host.GetPortSelection() != nIndex) {
                m_host.SelectPortEntry(nIndex);
            }
            return;
        }
        m_bSelectionLeft = true;  // its removal has emptied the field
    }
    if (m_bSelectionLeft && !arrived.empty()) {
        m_bSelectionLeft = false;
        m_host.SelectPortEntry(FindEntry(arrived.front().strText));
    }
    ShowSelectedRate();
}

// The port the link works (connecting, open, lost or reconnecting) stays, so the button and the
// title keep speaking of an entry the user can see.
bool CMoravik_BTDlg::HasVanished(const SerialPortEntry& port) const {
    if (IsPresent(port)) {
        return false;
    }
    return m_controller.GetLinkState() == ELinkState::Closed ||
           m_controller.GetLinkStatus().nPort != port.nPort;
}

bool CMoravik_BTDlg::IsPresent(const SerialPortEntry& port) const {
    return std::any_of(m_present.begin(), m_present.end(),
                       [&](const SerialPortEntry& p) { return p.strText == port.strText; });
}

bool CMoravik_BTDlg::IsListed(const SerialPortEntry& port) const {
    return std::any_of(m_ports.begin(), m_ports.end(),
                       [&](const SerialPortEntry& p) { return p.strText == port.strText; });
}

// Every entry of the list is one of m_ports, so the list has as many.
int CMoravik_BTDlg::FindEntry(const std::string& strText) {
    for (int i = 0; i < static_cast<int>(m_ports.size()); ++i) {
        if (m_host.GetPortEntryText(i) == strText) {
            return i;
        }
    }
    return -1;
}

// Beside About, where the window's other choices are: the template's controls stay as they are.
void CMoravik_BTDlg::AppendRateMenu() {
    m_offeredRates = m_rates.Offered();
    std::vector<IDialogHost::MenuItem> items;
    for (std::size_t i = 0; i < m_offeredRates.size(); ++i) {
        items.push_back({RateCommand(i), std::to_string(m_offeredRates[i]) + STR_BAUD});
    }
    m_host.AppendSubMenu(STR_LINE_RATE_MENU, items);
}

void CMoravik_BTDlg::ShowSelectedRate() {
    if (m_offeredRates.empty()) {
        return;
    }
    const SerialPortEntry* pPort = SelectedPort();
    const std::uint32_t nRate = pPort != nullptr ? m_rates.RateFor(pPort->strName) : 0;
    const auto it = std::find(m_offeredRates.begin(), m_offeredRates.end(), nRate);
    const std::size_t nIndex = static_cast<std::size_t>(it - m_offeredRates.begin());
    m_host.CheckMenuRadio(RateCommand(0), RateCommand(m_offeredRates.size() - 1),
                          RateCommand(nIndex));
}

// A rate belongs to a port: with none selected there is nothing to give it to.
void CMoravik_BTDlg::OnRateChosen(std::size_t nIndex) {
    const SerialPortEntry* pPort = SelectedPort();
    if (pPort == nullptr) {
        m_host.ShowMessageBox(STR_NO_PORT_FOR_RATE, EMessageIcon::Stop);
        return;
    }
    const Outcome remembered = m_rates.Choose(pPort->strName, m_offeredRates.at(nIndex));
    ShowSelectedRate();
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
    m_host.CheckMenuItem(IDM_RECORD_VIDEO, bOn);
    const Outcome remembered = m_record.Choose(bOn);
    Outcome recorded = m_recording.SetRecording(bOn);
    if (!remembered) {
        m_host.ShowMessageBox(STR_RECORD_NOT_REMEMBERED + remembered.strLine,
                              EMessageIcon::Exclamation);
    }
    return recorded;
}

const SerialPortEntry* CMoravik_BTDlg::SelectedPort() {
    const int nIndex = m_host.GetPortSelection();
    if (nIndex < 0) {
        return nullptr;
    }
    const std::string strText = m_host.GetPortEntryText(nIndex);
    const auto it = std::find_if(m_ports.begin(), m_ports.end(), [&](const SerialPortEntry& port) {
        return port.strText == strText;
    });
    return it != m_ports.end() ? &*it : nullptr;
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
        m_host.SetControlText(IDC_OPEN, STR_OPEN);
    }
    return handled;
}

// The number is the selected entry's, as the port list gave it, never from text typed into the
// edit field; the selection is read before the port's state is looked at, on the closing click
// too. Opening runs off the
// window thread, as a Bluetooth port takes seconds to connect: meanwhile the title says so and
// the button, already "Close", gives the opening up. While a lost link is being reconnected the
// button also reads "Close", and ends that.
Outcome CMoravik_BTDlg::OnBnClickedOpen() {
    if (m_host.GetPortSelection() < 0) {
        m_host.ShowMessageBox(STR_NO_PORT_SELECTED, EMessageIcon::Stop);
        return Outcome::Ok();
    }
    const SerialPortEntry* pPort = SelectedPort();
    if (m_controller.GetLinkState() != ELinkState::Closed) {
        m_host.SetControlText(IDC_OPEN, STR_OPEN);  // closed even when a recording fails to end
        return m_controller.Close();
    }
    m_controller.SetLineRate(pPort != nullptr ? m_rates.RateFor(pPort->strName)
                                              : LineRate::DEFAULT);
    m_controller.BeginOpen(pPort != nullptr ? pPort->nPort : 0);
    m_host.SetControlText(IDC_OPEN, STR_CLOSE);
    return Outcome::Ok();
}

// An opening the user gave up, or an attempt to reconnect, announces nothing that counts here
// (Waiting).
void CMoravik_BTDlg::OnPortOpened() {
    const OpenStep step = m_controller.OnPortOpened();
    if (step.step != EOpenStep::Failed) {
        return;
    }
    m_host.SetControlText(IDC_OPEN, STR_OPEN);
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
Outcome CMoravik_BTDlg::OnBnClickedVideo() {
    const ELinkState state = m_controller.GetLinkState();
    if (state != ELinkState::Lost && state != ELinkState::Reconnecting && !m_controller.IsOpen()) {
        m_host.ShowMessageBox(STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation);
        return Outcome::Ok();
    }
    return m_controller.SetVideo(m_host.IsChecked(IDC_VIDEO));
}

Outcome CMoravik_BTDlg::OnSysCommand(std::uint32_t nCommand) {
    const std::uint32_t nItem = nCommand & SYSCOMMAND_MASK;
    if (nItem == IDM_ABOUT) {
        CAboutDlg about(m_host);
        about.DoModal();
    } else if (nItem == IDM_RECORD_VIDEO) {
        return OnRecordChosen();
    } else if (nItem == IDM_SAVE_FOLDER) {
        OnChooseFolder();
    } else if (nItem >= RateCommand(0) && nItem < RateCommand(m_offeredRates.size())) {
        OnRateChosen((nItem - RateCommand(0)) / IDM_LINE_RATE_STEP);
    } else {
        m_host.DefaultSysCommand(nCommand);
    }
    return Outcome::Ok();
}

// The line's settings go back, and a film or a picture under way ends as on Close: nothing of
// them waits for a window that is never closed.
Outcome CMoravik_BTDlg::OnEndSession() {
    m_host.SetControlText(IDC_OPEN, STR_OPEN);
    return CloseAll();
}

// The port closes, and the recording ends, before the window goes away; the window goes even
// when the recording fails to end, and the box says so.
Outcome CMoravik_BTDlg::OnClose() {
    Outcome closed = CloseAll();
    m_host.EndDialog(IDCANCEL);
    return closed;
}

Outcome CMoravik_BTDlg::CloseAll() {
    if (m_controller.GetLinkState() != ELinkState::Closed || m_controller.IsOpening()) {
        return m_controller.Close();
    }
    return m_recording.StopRecording();
}
