// Start-up: the program is its one modal window.
#pragma once

class CCaptureController;
class CPictureFolder;
class CPortRates;
class CRecordChoice;
class CRecordingSink;
class CShareChoice;
class IDialogHost;
class IPortList;
class IStreamShare;

// The window's collaborators are built by the program's entry and handed in; they outlive it.
class CMoravik_BTApp {
public:
    CMoravik_BTApp(CCaptureController& controller, CRecordingSink& recording, IPortList& portList,
                   CPortRates& rates, CPictureFolder& pictures, CRecordChoice& record,
                   IStreamShare& share, CShareChoice& shareChoice)
        : m_controller(controller),
          m_recording(recording),
          m_portList(portList),
          m_rates(rates),
          m_pictures(pictures),
          m_record(record),
          m_share(share),
          m_shareChoice(shareChoice) {}

    // Runs the main window modally on host and destroys it, which closes the port if it is
    // still open. Returns false: there is no message loop of the application's own.
    bool InitInstance(IDialogHost& host);

private:
    CCaptureController& m_controller;
    CRecordingSink& m_recording;
    IPortList& m_portList;
    CPortRates& m_rates;
    CPictureFolder& m_pictures;
    CRecordChoice& m_record;
    IStreamShare& m_share;
    CShareChoice& m_shareChoice;
};
