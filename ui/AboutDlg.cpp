/*
 * Passes the request to the dialog host and returns its result unchanged.
 */
#include "ui/AboutDlg.h"

#include "ui/IDialogHost.h"

int CAboutDlg::DoModal() {
    return m_host.RunAboutBox();
}
