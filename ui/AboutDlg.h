// The About box: the program's name, version and icon.
#pragma once

class IDialogHost;

class CAboutDlg {
public:
    explicit CAboutDlg(IDialogHost& host) : m_host(host) {}

    // Runs the box modally over the main window; returns its end code.
    int DoModal();

private:
    IDialogHost& m_host;
};
