#include "ui/Moravik_BTDlg.h"

#include <cctype>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "capture/PortError.h"
#include "platform/ISerialPort.h"
#include "res/Strings.h"
#include "res/resource.h"
#include "ui/AboutDlg.h"

namespace {
// The entry shown fourth in the sorted list is selected at start.
constexpr int INITIAL_PORT_INDEX = 3;
constexpr std::uint32_t SYSCOMMAND_MASK = 0xFFF0;
}  // namespace

CMoravik_BTDlg::CMoravik_BTDlg(IDialogHost& host) : m_host(host) {}

CMoravik_BTDlg::CMoravik_BTDlg(IDialogHost& host, std::unique_ptr<ISerialPort> pPort)
    : m_host(host), m_controller(std::move(pPort)) {}

int CMoravik_BTDlg::DoModal() {
    return m_host.RunModal(*this);
}

void CMoravik_BTDlg::OnMessage(EDialogMessage message, std::uint32_t nParam) {
    try {
        HandleMessage(message, nParam);
    } catch (const std::exception& e) {
        m_host.ShowMessageBox(e.what(), EMessageIcon::Stop);
    }
}

void CMoravik_BTDlg::HandleMessage(EDialogMessage message, std::uint32_t nParam) {
    switch (message) {
        case EDialogMessage::InitDialog:
            return OnInitDialog();
        case EDialogMessage::SysCommand:
            return OnSysCommand(nParam);
        case EDialogMessage::Close:
            return OnClose();
        case EDialogMessage::PortReceive:
            return OnPortReceive();
        case EDialogMessage::StallTimer:
            return m_controller.OnStallTimer();
        case EDialogMessage::ClickedOpen:
            return OnBnClickedOpen();
        case EDialogMessage::ClickedSnapshot:
            return OnBnClickedSnapshot();
        case EDialogMessage::ClickedVideo:
            return OnBnClickedVideo();
    }
}

void CMoravik_BTDlg::OnInitDialog() {
    if (m_host.HasSystemMenu()) {
        const std::string strAbout = STR_ABOUT_MENU;
        if (!strAbout.empty()) {
            m_host.AppendMenuSeparator();
            m_host.AppendMenuItem(IDM_ABOUT, strAbout);
        }
    }
    m_host.SetWindowIcons();
    FillPortList();
    m_host.SelectPortEntry(INITIAL_PORT_INDEX);
    m_controller.SetNotifyWindow(&m_host);
    m_host.SetProgressRange(0, 100);
}

void CMoravik_BTDlg::FillPortList() {
    std::vector<std::string> entries;
    std::string strError;
    if (!m_host.ReadSerialPorts(entries, strError)) {
        m_host.ShowMessageBox(STR_NO_SERIAL_PORTS, EMessageIcon::None);
        return;
    }
    for (const std::string& strEntry : entries) {
        m_host.AddPortEntry(strEntry);
    }
}

// A port that stopped receiving has been closed: the button offers to open it again.
void CMoravik_BTDlg::OnPortReceive() {
    try {
        m_controller.OnPortReceive();
    } catch (const CPortError&) {
        m_host.SetControlText(IDC_OPEN, STR_OPEN);
        throw;
    }
}

// The number comes from the selected entry, never from text typed into the edit field, and
// is read before the port's state is looked at, on the closing click too.
void CMoravik_BTDlg::OnBnClickedOpen() {
    const int nIndex = m_host.GetPortSelection();
    if (nIndex < 0) {
        throw std::invalid_argument(STR_NO_PORT_SELECTED);
    }
    const std::int32_t nPort = PortNumberFromEntry(m_host.GetPortEntryText(nIndex));
    if (m_controller.IsOpen()) {
        m_controller.Close();
        m_host.SetControlText(IDC_OPEN, STR_OPEN);
        return;
    }
    if (!m_controller.Open(nPort)) {
        // The fixed first line, then why, so the user can act on it.
        const std::string strWhy = m_controller.GetOpenFailure();
        m_host.ShowMessageBox(strWhy.empty() ? STR_OPEN_FAILED : STR_OPEN_FAILED + ("\n" + strWhy),
                              EMessageIcon::Exclamation);
        return;
    }
    m_host.SetControlText(IDC_OPEN, STR_CLOSE);
}

void CMoravik_BTDlg::OnBnClickedSnapshot() {
    if (!m_controller.IsOpen()) {
        m_host.ShowMessageBox(STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation);
        return;
    }
    m_controller.RequestSnapshot();
}

// While the port is closed the box keeps the tick the click gave it but video mode does not
// change; the next click with the port open follows the box again.
void CMoravik_BTDlg::OnBnClickedVideo() {
    if (!m_controller.IsOpen()) {
        m_host.ShowMessageBox(STR_OPEN_PORT_FIRST, EMessageIcon::Exclamation);
        return;
    }
    m_controller.SetVideo(m_host.IsChecked(IDC_VIDEO));
}

void CMoravik_BTDlg::OnSysCommand(std::uint32_t nCommand) {
    if ((nCommand & SYSCOMMAND_MASK) == IDM_ABOUT) {
        CAboutDlg about(m_host);
        about.DoModal();
        return;
    }
    m_host.DefaultSysCommand(nCommand);
}

// The port closes before the window goes away.
void CMoravik_BTDlg::OnClose() {
    if (m_controller.IsOpen()) {
        m_controller.Close();
    }
    m_host.EndDialog(IDCANCEL);
}

std::int32_t CMoravik_BTDlg::PortNumberFromEntry(const std::string& strEntry) {
    constexpr std::size_t PREFIX_LENGTH = 3;  // "COM"
    std::size_t i = strEntry.size() > PREFIX_LENGTH ? PREFIX_LENGTH : strEntry.size();
    while (i < strEntry.size() && std::isspace(static_cast<unsigned char>(strEntry[i]))) {
        ++i;
    }
    bool bNegative = false;
    if (i < strEntry.size() && (strEntry[i] == '+' || strEntry[i] == '-')) {
        bNegative = strEntry[i] == '-';
        ++i;
    }
    constexpr std::int64_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t MIN = std::numeric_limits<std::int32_t>::min();
    std::int64_t nValue = 0;
    for (; i < strEntry.size() && std::isdigit(static_cast<unsigned char>(strEntry[i])); ++i) {
        if (nValue <= MAX + 1) {  // stop growing once past every limit
            nValue = nValue * 10 + (strEntry[i] - '0');
        }
    }
    nValue = bNegative ? -nValue : nValue;
    return static_cast<std::int32_t>(nValue > MAX ? MAX : (nValue < MIN ? MIN : nValue));
}
