// The main window on Qt Widgets: the dialog IDD_MAIN that the window behaviour runs in.
#pragma once

#include <QDialog>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/IDialogHost.h"

class QAbstractButton;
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
// themselves), the port's posted receive notifications, the stall timer's tick, and a change of
// the watched folder of serial devices (WatchPortFolder). Enter (when the
// focus is not on a push button) ends the dialog with IDOK and Esc with IDCANCEL, without the close
// handling. Window thread only, except PostPortReceive (the port's reader thread) and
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
    void EndDialog(int nResult) override;
    void DefaultSysCommand(std::uint32_t nCommand) override;
    bool HasSystemMenu() override;
    void AppendMenuSeparator() override;
    void AppendMenuItem(std::uint32_t nCommand, const std::string& strText) override;
    void AppendSubMenu(const std::string& strText, const std::vector<MenuItem>& items) override;
    void CheckMenuRadio(std::uint32_t nFirst, std::uint32_t nLast, std::uint32_t nChecked) override;
    void CheckMenuItem(std::uint32_t nCommand, bool bChecked) override;
    void SetWindowIcons() override;
    void AddPortEntry(const std::string& strText) override;
    void SelectPortEntry(int nIndex) override;
    int GetPortSelection() override;
    std::string GetPortEntryText(int nIndex) override;
    void SetProgressRange(int nLower, int nUpper) override;
    void SetWindowTitle(const std::string& strTitle) override;
    void SetControlText(int nControlId, const std::string& strText) override;
    bool IsChecked(int nControlId) override;
    void ShowMessageBox(const std::string& strText, EMessageIcon icon) override;
    int RunAboutBox() override;
    std::optional<std::string> ChooseFolder(const std::string& strTitle,
                                            const std::string& strCurrent) override;

    // From now on a change among the device files in strFolder (the ports' folder, /dev) is told
    // to the behaviour as PortsChanged. False when the system refuses the watch.
    bool WatchPortFolder(const std::string& strFolder);
    // From now on the session's end (SIGTERM, SIGHUP) is told to the behaviour as EndSession,
    // and then the run ends. False with errno when the signals cannot be caught.
    bool EndWithSession();
    void RemovePortEntry(int nIndex) override;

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
    // The button with that identifier; throws std::invalid_argument for any other.
    QAbstractButton* FindButton(int nControlId) const;

    IDialogHandler* m_pHandler = nullptr;  // set while RunModal runs
    CQtPreviewWidget* m_pPreview = nullptr;
    CQtProgressBar* m_pProgress = nullptr;
    CQtPortList* m_pPortList = nullptr;
    QPushButton* m_pOpen = nullptr;
    QPushButton* m_pSnapshot = nullptr;
    QCheckBox* m_pVideo = nullptr;
    QMenu* m_pSystemMenu = nullptr;
    std::map<std::uint32_t, QAction*> m_radioItems;       // the submenus' items, by command
    std::map<std::uint32_t, QAction*> m_menuItems;        // the window menu's own, by command
    std::array<QTimer*, CAPTURE_TIMER_COUNT> m_timers{};  // by ECaptureTimer
};
