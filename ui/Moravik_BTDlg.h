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
class CShareChoice;
class IPortList;
class IStreamShare;

// Runs on the window thread. Every event enters through OnMessage, which reports what its
// handler failed at in a stop-icon box, so no failure is lost and no exception reaches the
// toolkit. The window lists the ports of portList and works the port through controller, at
// the rate rates gives for the selected port, which the user picks in the window menu, and
// saves in the folder pictures keeps, which the user picks there too; whether Video records a
// film as well (recording) is record's, the menu's check item; whether share offers the
// pictures to other programs is shareChoice's, the menu's other check item. All of them outlive
// it. Destroying the window closes the port if it is still open; the share is main's to end.
class CMoravik_BTDlg : public IDialogHandler {
public:
    CMoravik_BTDlg(IDialogHost& host, CCaptureController& controller, CRecordingSink& recording,
                   IPortList& portList, CPortRates& rates, CPictureFolder& pictures,
                   CRecordChoice& record, IStreamShare& share, CShareChoice& shareChoice);
    ~CMoravik_BTDlg() override;

    CMoravik_BTDlg(const CMoravik_BTDlg&) = delete;
    CMoravik_BTDlg& operator=(const CMoravik_BTDlg&) = delete;

    // Runs the window modally; returns its end code.
    int DoModal();

    void OnMessage(EDialogMessage message, std::uint32_t nParam) override;

private:
    // What failed, for the box.
    Outcome HandleMessage(EDialogMessage message, std::uint32_t nParam);
    void OnInitDialog();
    // The system's ports may have changed: the list is read again and follows it. At start it
    // says when the list cannot be read, and picks the fourth entry.
    void OnPortsChanged(bool bAtStart);
    // The list shows the ports present and the one in use, which stays while the user works it
    // even when the system has let it go. The pick stays on its entry; when that entry has
    // left, it waits for the next port that comes, as an adapter plugged in again may come back
    // under another number.
    void FollowPresentPorts();
    // Whether the listed port is gone and no longer in use, so it leaves the list.
    bool HasVanished(const SerialPortEntry& port) const;
    void OnPortPicked(std::uint32_t nPlace);
    // The menu shows the picked port's rate and whether Video records.
    void ShowMenu();
    Outcome OnPortReceive();
    Outcome OnCaptureTimer(ECaptureTimer timer);
    // A failure that closed the port leaves the button offering to open it again.
    Outcome FollowClosing(Outcome handled);
    void OnPortOpened();
    Outcome OnBnClickedOpen();
    void OnBnClickedSnapshot();
    Outcome OnBnClickedVideo(bool bTicked);
    void OnRateChosen(std::size_t nIndex);
    void OnChooseFolder();
    Outcome OnRecordChosen();
    // Ticked, sharing starts on the chosen port; unticked, it ends. What took effect is
    // remembered.
    void OnShareChosen();
    // Starts sharing at strListen ([ADDR:]PORT); a box gives the addresses, or says why not.
    void StartSharing(const std::string& strListen);
    Outcome OnClose();
    // Closes the port, or ends the recording when the port is closed already.
    Outcome CloseAll();
    // The session ends: the port and the recording end as on Close, but the window is not told
    // to end, as the process goes with the session.
    Outcome OnEndSession();
    Outcome OnPortRemoved(std::uint32_t nPlace);
    Outcome OnSuspending();
    // The title says where the link stands.
    void ShowLinkStatus();

    IDialogHost& m_host;
    CCaptureController& m_controller;
    CRecordingSink& m_recording;
    IPortList& m_portList;
    CPortRates& m_rates;
    CPictureFolder& m_pictures;
    CRecordChoice& m_record;
    IStreamShare& m_share;
    CShareChoice& m_shareChoice;
    std::vector<SerialPortEntry> m_ports;       // as listed, in the list's order
    std::vector<SerialPortEntry> m_present;     // the system's, as last read
    std::optional<SerialPortEntry> m_selected;  // the picked entry's port
    // The picked port left the list, and the user has not picked one since.
    bool m_bSelectionLeft = false;
    std::vector<std::uint32_t> m_offeredRates;  // the rate menu's, in its order
    bool m_bInitialised = false;                // the title is the window's from InitDialog on
    std::string m_strTitle;                     // the title shown
};
