#include "app/qt/QtDialogHost.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/qt/AppIcon.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/PortEvent.h"
#include "app/qt/QtAboutBox.h"
#include "app/qt/QtPortList.h"
#include "app/qt/QtPortWatcher.h"
#include "app/qt/QtPreviewWidget.h"
#include "app/qt/QtProgressBar.h"
#include "app/qt/SessionEnd.h"
#include "app/qt/SleepWatch.h"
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
            [this](bool bChecked) { Dispatch(EDialogMessage::ClickedVideo, bChecked ? 1 : 0); });
    // activated comes for the user's pick alone, not for ShowPorts' own; typing into the field
    // leaves no entry picked.
    connect(m_pPortList, &QComboBox::activated, this, [this] { ReportPick(); });
    connect(m_pPortList->lineEdit(), &QLineEdit::textEdited, this, [this] { ReportPick(); });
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
    setWindowIcon(CAppIcon::Load());
    m_pProgress->setRange(0, 100);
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

void CQtDialogHost::EndWindow() {
    EndDialog(IDCANCEL);
}

// The list's own entries are changed only where they differ, so that text typed into the field
// stays while nothing is picked, and a pick the user sees does not blink.
void CQtDialogHost::ShowPorts(const std::vector<std::string>& entries,
                              std::optional<std::size_t> nSelected,
                              const std::vector<std::string>& listed) {
    m_shownPorts = entries;
    std::vector<std::string> missing = entries;
    for (int i = m_pPortList->count() - 1; i >= 0; --i) {
        const auto it = std::find(missing.begin(), missing.end(), m_pPortList->GetEntryText(i));
        if (it == missing.end()) {
            m_pPortList->RemoveEntry(i);
        } else {
            missing.erase(it);
        }
    }
    for (const std::string& strEntry : missing) {
        m_pPortList->AddEntry(strEntry);
    }
    for (int i = 0; i < m_pPortList->count(); ++i) {
        const std::string strEntry = m_pPortList->GetEntryText(i);
        const auto nPlace = static_cast<std::size_t>(
            std::find(entries.begin(), entries.end(), strEntry) - entries.begin());
        m_pPortList->SetListedText(i, nPlace < listed.size() ? listed[nPlace] : strEntry);
    }
    const int nWanted =
        nSelected && *nSelected < entries.size()
            ? m_pPortList->findText(QString::fromStdString(entries[*nSelected]), Qt::MatchExactly)
            : -1;
    if (m_pPortList->GetSelection() != nWanted) {
        m_pPortList->SelectEntry(nWanted);
    }
    m_nReportedPick = PickedPlace();
}

std::uint32_t CQtDialogHost::PickedPlace() const {
    const int nIndex = m_pPortList->GetSelection();
    if (nIndex < 0) {
        return NO_PORT;
    }
    return PlaceOfEntry(m_shownPorts, m_pPortList->GetEntryText(nIndex));
}

// Typing goes on for every key: only a change of the pick is news.
void CQtDialogHost::ReportPick() {
    const std::uint32_t nPlace = PickedPlace();
    if (nPlace != m_nReportedPick) {
        m_nReportedPick = nPlace;
        Dispatch(EDialogMessage::PortPicked, nPlace);
    }
}

// Qt marks access keys with & as the item texts do. The rates are a group of exclusive items,
// which the styles draw as radio items; a checkable action ticks itself when triggered, but
// the tick is the behaviour's to set, so it is put back.
void CQtDialogHost::CreateMenu(const std::vector<std::string>& rates) {
    m_pSystemMenu->addSeparator();
    QMenu* pRates = m_pSystemMenu->addMenu(QString::fromUtf8(STR_LINE_RATE_MENU));
    auto* pGroup = new QActionGroup(pRates);
    for (std::size_t n = 0; n < rates.size(); ++n) {
        QAction* pAction = pRates->addAction(QString::fromStdString(rates[n]));
        pAction->setCheckable(true);
        pGroup->addAction(pAction);
        m_rateItems.push_back(pAction);
        connect(pAction, &QAction::triggered, this,
                [this, n] { Dispatch(EDialogMessage::RatePicked, static_cast<std::uint32_t>(n)); });
    }
    m_pRecordItem = m_pSystemMenu->addAction(QString::fromUtf8(STR_RECORD_VIDEO_MENU));
    m_pRecordItem->setCheckable(true);
    connect(m_pRecordItem, &QAction::triggered, this, [this] {
        m_pRecordItem->setChecked(!m_pRecordItem->isChecked());
        Dispatch(EDialogMessage::RecordToggled, 0);
    });
    m_pShareItem = m_pSystemMenu->addAction(QString::fromUtf8(STR_SHARE_STREAM_MENU));
    m_pShareItem->setCheckable(true);
    connect(m_pShareItem, &QAction::triggered, this, [this] {
        m_pShareItem->setChecked(!m_pShareItem->isChecked());
        Dispatch(EDialogMessage::ShareToggled, 0);
    });
    connect(m_pSystemMenu->addAction(QString::fromUtf8(STR_SAVE_FOLDER_MENU)), &QAction::triggered,
            this, [this] { Dispatch(EDialogMessage::FolderAsked, 0); });
    const QString about = QString::fromUtf8(STR_ABOUT_MENU);
    if (!about.isEmpty()) {
        connect(m_pSystemMenu->addAction(about), &QAction::triggered, this,
                [this] { Dispatch(EDialogMessage::AboutAsked, 0); });
    }
}

void CQtDialogHost::ShowMenu(const WindowMenu& menu) {
    if (m_pRecordItem == nullptr) {
        CreateMenu(menu.rates);
    }
    for (std::size_t n = 0; n < m_rateItems.size(); ++n) {
        m_rateItems[n]->setChecked(menu.nChosenRate == n);
    }
    m_pRecordItem->setChecked(menu.bRecord);
    m_pShareItem->setChecked(menu.bShare);
}

void CQtDialogHost::ShowSystemMenu(const QPoint& pos) {
    if (!m_pSystemMenu->isEmpty()) {
        m_pSystemMenu->exec(mapToGlobal(pos));
    }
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

bool CQtDialogHost::WatchSleep() {
    auto* pWatch = new CSleepWatch(
        QDBusConnection::systemBus(), [this] { Dispatch(EDialogMessage::Suspending, 0); },
        [this] { Dispatch(EDialogMessage::Resumed, 0); }, this);
    if (!pWatch->Watch()) {
        delete pWatch;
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

void CQtDialogHost::SetWindowTitle(const std::string& strTitle) {
    setWindowTitle(QString::fromStdString(strTitle));
}

void CQtDialogHost::SetOpenText(const std::string& strText) {
    m_pOpen->setText(QString::fromStdString(strText));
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
