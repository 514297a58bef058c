#include "app/qt/QtDialogHost.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

#include "app/qt/AppIcon.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/PortEvent.h"
#include "app/qt/QtAboutBox.h"
#include "app/qt/QtPortList.h"
#include "app/qt/QtPortWatcher.h"
#include "app/qt/QtPreviewWidget.h"
#include "app/qt/QtProgressBar.h"
#include "app/qt/SessionEnd.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {
// The template IDD_MAIN: the dialog's size and each control's place, in dialog units.
constexpr QSize MAIN_SIZE(IDD_MAIN_SIZE);
constexpr QRect PREVIEW_RECT(IDC_PREVIEW_RECT);
constexpr QRect PROGRESS_RECT(IDC_PROGRESS_RECT);
constexpr QRect PORT_LIST_RECT(IDC_PORT_LIST_RECT);  // the height includes the dropped list
constexpr QRect OPEN_RECT(IDC_OPEN_RECT);
constexpr QRect SNAPSHOT_RECT(IDC_SNAPSHOT_RECT);
constexpr QRect VIDEO_RECT(IDC_VIDEO_RECT);

QPushButton* CreatePushButton(const char* pszText, const QRect& rect, QWidget* pParent) {
    auto* pButton = new QPushButton(QString::fromUtf8(pszText), pParent);
    pButton->setGeometry(rect);
    pButton->setAutoDefault(false);  // no button of the window is ever a default button
    pButton->setDefault(false);
    return pButton;
}
}  // namespace

CQtDialogHost::CQtDialogHost(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QString::fromUtf8(STR_MAIN_CAPTION));
    CreateControls();
    ConnectControls();
}

void CQtDialogHost::CreateControls() {
    const CDialogUnits units = CDialogUnits::FromFontMetrics(fontMetrics());
    setFixedSize(units.ToPixelsX(MAIN_SIZE.width()), units.ToPixelsY(MAIN_SIZE.height()));

    // Created in tab order, which Qt takes as the focus chain.
    m_pPreview = new CQtPreviewWidget(this);
    m_pPreview->setObjectName(QStringLiteral("IDC_PREVIEW"));
    m_pPreview->setGeometry(units.ToPixels(PREVIEW_RECT));

    m_pProgress = new CQtProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("IDC_PROGRESS"));
    m_pProgress->setGeometry(units.ToPixels(PROGRESS_RECT));
    m_pProgress->setTextVisible(false);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);

    m_pPortList = new CQtPortList(this);
    m_pPortList->setObjectName(QStringLiteral("IDC_PORT_LIST"));
    const QRect portList = units.ToPixels(PORT_LIST_RECT);
    m_pPortList->setGeometry(portList.x(), portList.y(), portList.width(),
                             m_pPortList->sizeHint().height());

    m_pOpen = CreatePushButton(STR_OPEN, units.ToPixels(OPEN_RECT), this);
    m_pOpen->setObjectName(QStringLiteral("IDC_OPEN"));
    m_pSnapshot = CreatePushButton(STR_SNAPSHOT, units.ToPixels(SNAPSHOT_RECT), this);
    m_pSnapshot->setObjectName(QStringLiteral("IDC_SNAPSHOT"));

    m_pVideo = new QCheckBox(QString::fromUtf8(STR_VIDEO), this);
    m_pVideo->setObjectName(QStringLiteral("IDC_VIDEO"));
    m_pVideo->setGeometry(units.ToPixels(VIDEO_RECT));

    setTabOrder(m_pPortList, m_pOpen);
    setTabOrder(m_pOpen, m_pSnapshot);
    setTabOrder(m_pSnapshot, m_pVideo);

    m_pSystemMenu = new QMenu(this);
    m_pSystemMenu->setObjectName(QStringLiteral("SystemMenu"));
    setContextMenuPolicy(Qt::CustomContextMenu);

    for (QTimer*& pTimer : m_timers) {
        pTimer = new QTimer(this);
        pTimer->setSingleShot(true);
    }
}

void CQtDialogHost::ConnectControls() {
    connect(m_pOpen, &QPushButton::clicked, this,
            [this] { Dispatch(EDialogMessage::ClickedOpen, 0); });
    connect(m_pSnapshot, &QPushButton::clicked, this,
            [this] { Dispatch(EDialogMessage::ClickedSnapshot, 0); });
    // clicked comes after the box has toggled its tick.
    connect(m_pVideo, &QCheckBox::clicked, this,
            [this] { Dispatch(EDialogMessage::ClickedVideo, 0); });
    // activated comes for the user's pick alone, not for SelectPortEntry.
    connect(m_pPortList, &QComboBox::activated, this,
            [this] { Dispatch(EDialogMessage::PortSelected, 0); });
    connect(this, &QWidget::customContextMenuRequested, this, &CQtDialogHost::ShowSystemMenu);
    for (std::size_t n = 0; n < m_timers.size(); ++n) {
        connect(m_timers[n], &QTimer::timeout, this, [this, n] {
            Dispatch(EDialogMessage::CaptureTimer, static_cast<std::uint32_t>(n));
        });
    }
}

void CQtDialogHost::Dispatch(EDialogMessage message, std::uint32_t nParam) {
    if (m_pHandler != nullptr) {  // events after the run has ended have no one to go to
        m_pHandler->OnMessage(message, nParam);
    }
}

void CQtDialogHost::PostPortReceive(std::int32_t nPort) {
    QCoreApplication::postEvent(this, new CPortEvent(EDialogMessage::PortReceive, nPort));
}

void CQtDialogHost::PostPortOpened(std::int32_t nPort) {
    QCoreApplication::postEvent(this, new CPortEvent(EDialogMessage::PortOpened, nPort));
}

void CQtDialogHost::StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) {
    m_timers.at(static_cast<std::size_t>(timer))->start(delay);
}

void CQtDialogHost::StopTimer(ECaptureTimer timer) {
    m_timers.at(static_cast<std::size_t>(timer))->stop();
}

bool CQtDialogHost::event(QEvent* pEvent) {
    if (pEvent->type() == CPortEvent::EventType()) {
        const auto* pPortEvent = static_cast<CPortEvent*>(pEvent);
        Dispatch(pPortEvent->GetMessage(), static_cast<std::uint32_t>(pPortEvent->GetPort()));
        return true;
    }
    return QDialog::event(pEvent);
}

// Enter on a push button presses that button, as the focused button is the default one for
// the moment; anywhere else it is OK.
void CQtDialogHost::keyPressEvent(QKeyEvent* pEvent) {
    const bool bPlain =
        pEvent->modifiers() == Qt::NoModifier ||
        (pEvent->modifiers() == Qt::KeypadModifier && pEvent->key() == Qt::Key_Enter);
    if (pEvent->matches(QKeySequence::Cancel)) {
        reject();
    } else if (bPlain && (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)) {
        if (auto* pButton = qobject_cast<QPushButton*>(focusWidget())) {
            pButton->click();
        } else {
            accept();
        }
    } else {
        QDialog::keyPressEvent(pEvent);
    }
}

// The behaviour decides: it closes the port and then ends the dialog through EndDialog.
void CQtDialogHost::closeEvent(QCloseEvent* pEvent) {
    pEvent->ignore();
    Dispatch(EDialogMessage::Close, 0);
}

void CQtDialogHost::accept() {
    EndDialog(IDOK);
}

void CQtDialogHost::reject() {
    EndDialog(IDCANCEL);
}

bool CQtDialogHost::ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) {
    return m_pPreview->ShowJpeg(pData, nLength);
}

void CQtDialogHost::SetProgressPos(std::int32_t nPos) {
    m_pProgress->SetPosition(nPos);
}

int CQtDialogHost::RunModal(IDialogHandler& handler) {
    m_pHandler = &handler;
    Dispatch(EDialogMessage::InitDialog, 0);
    CentreOnScreen();
    m_pPortList->setFocus();
    const int nResult = exec();
    m_pHandler = nullptr;
    return nResult;
}

// The window opens in the middle of the work area of its screen, clear of panels and docks.
void CQtDialogHost::CentreOnScreen() {
    const QScreen* pScreen = screen();
    if (pScreen != nullptr) {
        QRect frame = frameGeometry();
        frame.moveCenter(pScreen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CQtDialogHost::EndDialog(int nResult) {
    done(nResult);
}

void CQtDialogHost::DefaultSysCommand(std::uint32_t /*nCommand*/) {
    // The window manager carries out the window commands itself; none reaches the dialog.
}

bool CQtDialogHost::HasSystemMenu() {
    return true;
}

void CQtDialogHost::AppendMenuSeparator() {
    m_pSystemMenu->addSeparator();
}

// Qt marks access keys with & as the item texts do.
void CQtDialogHost::AppendMenuItem(std::uint32_t nCommand, const std::string& strText) {
    QAction* pAction = m_pSystemMenu->addAction(QString::fromStdString(strText));
    m_menuItems[nCommand] = pAction;
    connect(pAction, &QAction::triggered, this, [this, pAction, nCommand] {
        // A checkable action ticks itself; the tick is the behaviour's to set.
        pAction->setChecked(!pAction->isChecked());
        Dispatch(EDialogMessage::SysCommand, nCommand);
    });
}

void CQtDialogHost::CheckMenuItem(std::uint32_t nCommand, bool bChecked) {
    QAction* pAction = m_menuItems.at(nCommand);
    pAction->setCheckable(true);
    pAction->setChecked(bChecked);
}

// A group of exclusive items, which the styles draw as radio items.
void CQtDialogHost::AppendSubMenu(const std::string& strText, const std::vector<MenuItem>& items) {
    QMenu* pSubMenu = m_pSystemMenu->addMenu(QString::fromStdString(strText));
    auto* pGroup = new QActionGroup(pSubMenu);
    for (const MenuItem& item : items) {
        QAction* pAction = pSubMenu->addAction(QString::fromStdString(item.strText));
        pAction->setCheckable(true);
        pGroup->addAction(pAction);
        m_radioItems[item.nCommand] = pAction;
        const std::uint32_t nCommand = item.nCommand;
        connect(pAction, &QAction::triggered, this,
                [this, nCommand] { Dispatch(EDialogMessage::SysCommand, nCommand); });
    }
}

void CQtDialogHost::CheckMenuRadio(std::uint32_t nFirst, std::uint32_t nLast,
                                   std::uint32_t nChecked) {
    for (auto it = m_radioItems.lower_bound(nFirst); it != m_radioItems.end() && it->first <= nLast;
         ++it) {
        it->second->setChecked(it->first == nChecked);
    }
}

void CQtDialogHost::ShowSystemMenu(const QPoint& pos) {
    if (!m_pSystemMenu->isEmpty()) {
        m_pSystemMenu->exec(mapToGlobal(pos));
    }
}

void CQtDialogHost::SetWindowIcons() {
    setWindowIcon(CAppIcon::Load());
}

void CQtDialogHost::AddPortEntry(const std::string& strText) {
    m_pPortList->AddEntry(strText);
}

void CQtDialogHost::SelectPortEntry(int nIndex) {
    m_pPortList->SelectEntry(nIndex);
}

int CQtDialogHost::GetPortSelection() {
    return m_pPortList->GetSelection();
}

std::string CQtDialogHost::GetPortEntryText(int nIndex) {
    return m_pPortList->GetEntryText(nIndex);
}

void CQtDialogHost::RemovePortEntry(int nIndex) {
    m_pPortList->RemoveEntry(nIndex);
}

bool CQtDialogHost::WatchPortFolder(const std::string& strFolder) {
    auto* pWatcher = new CQtPortWatcher(this);
    connect(pWatcher, &CQtPortWatcher::PortsMayHaveChanged, this,
            [this] { Dispatch(EDialogMessage::PortsChanged, 0); });
    if (!pWatcher->Watch(QString::fromStdString(strFolder))) {
        delete pWatcher;
        return false;
    }
    return true;
}

// No box may wait for a user who is logging out: the behaviour ends what it has, and every event
// loop ends, a box's too, so the program returns from main with its destructors run.
bool CQtDialogHost::EndWithSession() {
    auto* pSessionEnd = new CQtSessionEnd(
        [this] {
            Dispatch(EDialogMessage::EndSession, 0);
            EndDialog(IDCANCEL);
            QCoreApplication::exit(0);
        },
        this);
    return pSessionEnd->Install();
}

void CQtDialogHost::SetProgressRange(int nLower, int nUpper) {
    m_pProgress->setRange(nLower, nUpper);
}

void CQtDialogHost::SetWindowTitle(const std::string& strTitle) {
    setWindowTitle(QString::fromStdString(strTitle));
}

void CQtDialogHost::SetControlText(int nControlId, const std::string& strText) {
    FindButton(nControlId)->setText(QString::fromStdString(strText));
}

bool CQtDialogHost::IsChecked(int nControlId) {
    return FindButton(nControlId)->isChecked();
}

QAbstractButton* CQtDialogHost::FindButton(int nControlId) const {
    switch (nControlId) {
        case IDC_OPEN:
            return m_pOpen;
        case IDC_SNAPSHOT:
            return m_pSnapshot;
        case IDC_VIDEO:
            return m_pVideo;
        default:
            throw std::invalid_argument("The main window has no button " +
                                        std::to_string(nControlId) + ".");
    }
}

void CQtDialogHost::ShowMessageBox(const std::string& strText, EMessageIcon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == EMessageIcon::Exclamation) {
        boxIcon = QMessageBox::Warning;
    } else if (icon == EMessageIcon::Stop) {
        boxIcon = QMessageBox::Critical;
    }
    // The application's name is the executable's file name, so a renamed program shows its
    // new name.
    QMessageBox box(boxIcon, QCoreApplication::applicationName(), QString::fromStdString(strText),
                    QMessageBox::Ok, this);
    box.exec();
}

int CQtDialogHost::RunAboutBox() {
    CQtAboutBox about(this);
    return about.RunModal();
}

std::optional<std::string> CQtDialogHost::ChooseFolder(const std::string& strTitle,
                                                       const std::string& strCurrent) {
    const QString folder = QFileDialog::getExistingDirectory(this, QString::fromStdString(strTitle),
                                                             QString::fromStdString(strCurrent));
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder.toStdString();
}
