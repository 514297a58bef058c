/*
 * Runs the main window to its end over borrowed collaborators.
 */
#include "ui/Moravik_BTApp.h"

#include "ui/Moravik_BTDlg.h"

bool CMoravik_BTApp::InitInstance(IDialogHost& host) {
    {
        // The block's end destroys it while the host still lives.
        CMoravik_BTDlg dlg(host, m_controller, m_recording, m_portList, m_rates, m_pictures,
                           m_record, m_share, m_shareChoice);
        dlg.DoModal();  // the end code means nothing here
    }
    return false;
}
