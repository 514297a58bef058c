// The main window's behaviour: every handler of the viewer's one window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Outcome.h"
#include "serial/SerialPortEntry.h"
#include "ui/IDialogHost.h"

class CCaptureController;
class CRecordingSink;
class CPictureFolder;
class CPortRates;
class CRecordChoice;
class IPortList;

// Runs on the window thread. Every event enters through OnMessage, which reports what its
// handler failed at in a stop-icon box, so no failure is lost and no exception reaches the
// toolkit. The window lists the ports of portList and works the port through controller, at
// the rate rates gives for the selected port, which the user picks in the window menu, and
// saves in the folder pictures keeps, which the user picks there too; whether Video records a
// film as well (recording) is record's, the menu's check item. All of them outlive it.
// Destroying the window closes the port if it is still open.
class CMoravik_BTDlg : public IDialogHandler {
public:
    CMoravik_BTDlg(IDialogHost& host, CCaptureController& controller, CRecordingSink& recording,
                   IPortList& portList, CPortRates& rates, CPictureFolder& pictures,
                   CRecordChoice& record);
    ~CMoravik_BTDlg() override;

    CMoravik_BTDlg(const CMoravik_BTDlg&) = delete;
    CMoravik_BTDlg& operator=(const CMoravik_BTDlg&) = delete;

    // Runs the window modally; returns its end code.
    int DoModal();

    void OnMessage(EDialogMessage message, std::uint32_t nParam) override;

    const CCaptureController& GetController() const { return m_controller; }
    CCaptureController& GetController() { return m_controller; }

private:
    // What failed, for the box.
    Outcome HandleMessage(EDialogMessage message, std::uint32_t nParam);
    void OnInitDialog();
    void FillPortList();
    // The system's ports may have changed: the list is read again and follows it.
    void OnPortsChanged();
    // The list shows the ports present and the one in use, which stays while the user works it
    // even when the system has let it go; the selection stays on its entry.
    void FollowPresentPorts();
    // Where the selection goes when the list has changed: it stays on its entry; when that entry
    // has left, it waits for the next port that comes, as an adapter plugged in again may come
    // back under another number.
    void FollowSelection(const std::optional<std::string>& strSelected,
                         const std::vector<SerialPortEntry>& arrived);
    // Whether the listed port is gone and no longer in use, so it leaves the list.
    bool HasVanished(const SerialPortEntry& port) const;
    bool IsPresent(const SerialPortEntry& port) const;
    bool IsListed(const SerialPortEntry& port) const;
    // The port list's index of the entry with that text, or -1.
    int FindEntry(const std::string& strText);
    Outcome OnPortReceive();
    Outcome OnCaptureTimer(ECaptureTimer timer);
    // A failure that closed the port leaves the button offering to open it again.
    Outcome FollowClosing(Outcome handled);
    void OnPortOpened();
    Outcome OnBnClickedOpen();
    void OnBnClickedSnapshot();
    Outcome OnBnClickedVideo();
    Outcome OnSysCommand(std::uint32_t nCommand);
    void AppendRateMenu();
    // The rate menu shows the selected port's rate.
    void ShowSelectedRate();
    void OnRateChosen(std::size_t nIndex);
    void OnChooseFolder();
    Outcome OnRecordChosen();
    // The selected entry's port as the port list gave it; nullptr when none is selected.
    const SerialPortEntry* SelectedPort();
    Outcome OnClose();
    // Closes the port, or ends the recording when the port is closed already.
    Outcome CloseAll();
    // The session ends: the port and the recording end as on Close, but the window is not told
    // to end, as the process goes with the session.
    Outcome OnEndSession();
    // The title says where the link stands.
    void ShowLinkStatus();

    IDialogHost& m_host;
    CCaptureController& m_controller;
    CRecordingSink& m_recording;
    IPortList& m_portList;
    CPortRates& m_rates;
    CPictureFolder& m_pictures;
    CRecordChoice& m_record;
    std::vector<SerialPortEntry> m_ports;    // as listed
    std::vector<SerialPortEntry> m_present;  // the system's, as last read
    // The selected port left the list, and the user has not picked one since.
    bool m_bSelectionLeft = false;
    std::vector<std::uint32_t> m_offeredRates;  // the rate menu's, in its order
    bool m_bInitialised = false;                // the title is the window's from InitDialog on
    std::string m_strTitle;                     // the title shown
};
