// The main window on Qt Widgets: the dialog IDD_MAIN that the window behaviour runs in.
#pragma once

#include <QDialog>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/IDialogHost.h"

class QCheckBox;
class QAction;
class QMenu;
class QPushButton;
class QTimer;
class CQtPortList;
class CQtPreviewWidget;
class CQtProgressBar;

// A fixed-size dialog laid out from the template in dialog units of the application font.
// Each control's object name is its identifier ("IDC_OPEN"). Every event goes to the handler
// of the running RunModal: clicks, the close button (the handler ends the dialog itself), the
// About item of the window's context menu (Linux window managers keep the title bar's menu to
// themselves) as the behaviour's intents, the port's posted receive notifications, the stall
// timer's tick, and a change of the watched folder of serial devices (WatchPortFolder). Enter (when
// the focus is not on a push button) ends the dialog with IDOK and Esc with IDCANCEL, without the
// close handling. Window thread only, except PostPortReceive (the port's reader thread) and
// PostPortOpened (the thread of an opening), which only post.
class CQtDialogHost : public QDialog, public IDialogHost {
    Q_OBJECT

public:
    explicit CQtDialogHost(QWidget* pParent = nullptr);

    // ICaptureThread: the posts queue an event, never call the handler directly; each timer is
    // a single-shot QTimer, whose zero delay Qt serves once the window system's queue is empty.
    void PostPortReceive(std::int32_t nPort) override;
    void PostPortOpened(std::int32_t nPort) override;
    void StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) override;
    void StopTimer(ECaptureTimer timer) override;
    Clock::time_point Now() override { return Clock::now(); }
    // Qt cannot tell without taking the events; a drain that left bytes still waits on a zero
    // timer, behind them.
    bool IsOtherWorkWaiting() override { return false; }
    // ICaptureView
    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) override;
    void SetProgressPos(std::int32_t nPos) override;

    // IDialogHost
    int RunModal(IDialogHandler& handler) override;
    // Ends as the close button's handling does, with IDCANCEL.
    void EndWindow() override;
    void ShowPorts(const std::vector<std::string>& entries, std::optional<std::size_t> nSelected,
                   const std::vector<std::string>& listed) override;
    void ShowMenu(const WindowMenu& menu) override;
    void SetOpenText(const std::string& strText) override;
    void SetWindowTitle(const std::string& strTitle) override;
    void ShowMessageBox(const std::string& strText, EMessageIcon icon) override;
    int RunAboutBox() override;
    std::optional<std::string> ChooseFolder(const std::string& strTitle,
                                            const std::string& strCurrent) override;

    // Ends the modal run with nResult (what Enter, Esc and the close handling do).
    void EndDialog(int nResult);

    // From now on a change among the device files in strFolder (the ports' folder, /dev) is told
    // to the behaviour as PortsChanged. False when the system refuses the watch.
    bool WatchPortFolder(const std::string& strFolder);
    // From now on logind's word that the computer sleeps and woke is told to the behaviour as
    // Suspending and Resumed. False when no logind answers on the system bus.
    bool WatchSleep();
    // From now on the session's end (SIGTERM, SIGHUP) is told to the behaviour as EndSession,
    // and then the run ends. False with errno when the signals cannot be caught.
    bool EndWithSession();

    // The dialog keys end the dialog; accept and reject are what they call.
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void CreateControls();
    void ConnectControls();
    void ShowSystemMenu(const QPoint& pos);
    void CentreOnScreen();
    void Dispatch(EDialogMessage message, std::uint32_t nParam);
    // The menu's items, made by the first ShowMenu.
    void CreateMenu(const std::vector<std::string>& rates);
    // Tells the behaviour what the list shows picked now, when the user has changed it.
    void ReportPick();
    // The list's pick as a place in m_shownPorts, or NO_PORT.
    std::uint32_t PickedPlace() const;

    IDialogHandler* m_pHandler = nullptr;  // set while RunModal runs
    CQtPreviewWidget* m_pPreview = nullptr;
    CQtProgressBar* m_pProgress = nullptr;
    CQtPortList* m_pPortList = nullptr;
    QPushButton* m_pOpen = nullptr;
    QPushButton* m_pSnapshot = nullptr;
    QCheckBox* m_pVideo = nullptr;
    QMenu* m_pSystemMenu = nullptr;
    std::vector<QAction*> m_rateItems;                    // in the order of the rates shown
    QAction* m_pRecordItem = nullptr;                     // nullptr until the menu is made
    QAction* m_pShareItem = nullptr;                      // likewise
    std::vector<std::string> m_shownPorts;                // as ShowPorts last gave them
    std::uint32_t m_nReportedPick = NO_PORT;              // the pick the behaviour knows of
    std::array<QTimer*, CAPTURE_TIMER_COUNT> m_timers{};  // by ECaptureTimer
};
