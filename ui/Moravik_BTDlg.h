// The main window's behaviour: every handler of the viewer's one window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/CaptureController.h"
#include "platform/IDialogHost.h"

class ISerialPort;

// Runs on the window thread. Every event enters through OnMessage, which ends a handler that
// raises an error and reports the error in a stop-icon box, so no exception reaches the
// toolkit.
class CMoravik_BTDlg : public IDialogHandler {
public:
    explicit CMoravik_BTDlg(IDialogHost& host);  // with the platform's serial port
    CMoravik_BTDlg(IDialogHost& host, std::unique_ptr<ISerialPort> pPort);

    // Runs the window modally; returns its end code.
    int DoModal();

    void OnMessage(EDialogMessage message, std::uint32_t nParam) override;

    const CCaptureController& GetController() const { return m_controller; }
    CCaptureController& GetController() { return m_controller; }

    // The port number of a port list entry: the text after its first three characters, read
    // as a signed decimal number (0 when it has no digits, clamped to 32 bits).
    static std::int32_t PortNumberFromEntry(const std::string& strEntry);

private:
    void HandleMessage(EDialogMessage message, std::uint32_t nParam);
    void OnInitDialog();
    void FillPortList();
    void OnPortReceive();
    void OnBnClickedOpen();
    void OnBnClickedSnapshot();
    void OnBnClickedVideo();
    void OnSysCommand(std::uint32_t nCommand);
    void OnClose();

    IDialogHost& m_host;
    CCaptureController m_controller;
};
