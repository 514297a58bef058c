#include "ui/AboutDlg.h"

#include "platform/IDialogHost.h"

int CAboutDlg::DoModal() {
    return m_host.RunAboutBox();
}
