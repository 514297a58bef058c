// The program's entry: the Qt application and the main window's host around the start-up.

#include <QApplication>

#include "platform/qt/QtDialogHost.h"
#include "ui/Moravik_BTApp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The name is left unset: Qt then takes the executable's file name, the caption of every
    // message box.
    QApplication::setApplicationVersion(QStringLiteral(MORAVIK_VERSION));
    CQtDialogHost host;
    CMoravik_BTApp app;
    app.InitInstance(host);  // false: the program has no event loop beyond its window
    return 0;
}
