// Start-up: the program is its one modal window.
#pragma once

class IDialogHost;

class CMoravik_BTApp {
public:
    // Runs the main window modally on host and destroys it, which closes the port if it is
    // still open. Returns false: there is no message loop of the application's own.
    bool InitInstance(IDialogHost& host);
};
