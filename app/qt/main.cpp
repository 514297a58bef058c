// The program's entry: the Qt application and the main window's host around the start-up.

#include <QApplication>
#include <QByteArray>
#include <QMessageLogContext>
#include <QStandardPaths>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/QtDialogHost.h"
#include "app/settings/linux/QtSettings.h"
#include "app/streaming/StreamShare.h"
#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/PreviewSink.h"
#include "capture/RecordingSink.h"
#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "serial/CnComm.h"
#include "serial/SerialPortList.h"
#include "share/ListenAddress.h"
#include "ui/CommandLine.h"
#include "ui/Moravik_BTApp.h"
#include "ui/PictureFolder.h"
#include "ui/PortRates.h"
#include "ui/RecordChoice.h"
#include "ui/ShareChoice.h"

namespace {

// A message Qt logged while the application was being set up, kept back until it is known
// whether the display could be opened.
struct LoggedMessage {
    QtMsgType nType;
    QByteArray strCategory;
    QString strText;
};

std::mutex g_logMutex;
QtMessageHandler g_pPreviousHandler = nullptr;
std::vector<LoggedMessage> g_heldMessages;

// Qt's first word on its platform plugin says why, "could not connect to display :1"; the
// later ones only add advice to reinstall, which would send the user the wrong way.
QString DisplayFailureReason() {
    for (const LoggedMessage& message : g_heldMessages) {
        if (message.nType == QtWarningMsg && message.strCategory.startsWith("qt.qpa.")) {
            return message.strText.trimmed();
        }
    }
    return {};
}

// Without a display Qt ends the process with qFatal, an abort and a core dump. Here that becomes
// one line naming the display and the exit status 1.
void HoldStartupMessage(QtMsgType nType, const QMessageLogContext& context,
                        const QString& strText) {
    const std::lock_guard lock(g_logMutex);
    if (nType != QtFatalMsg) {
        g_heldMessages.push_back({nType, QByteArray(context.category), strText});
        return;
    }
    const char* szDisplay = std::getenv("DISPLAY");
    const QString strReason = DisplayFailureReason();
    std::fprintf(stderr, "Moravik_BT: cannot open the display \"%s\"%s\n",
                 szDisplay != nullptr ? szDisplay : "(not set)",
                 strReason.isEmpty() ? "" : (" (" + strReason + ")").toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);  // inside Qt's constructor: no destructors, no handlers
}

// The display opened: what Qt said meanwhile reaches the user as it would have.
void ReleaseStartupMessages() {
    const std::lock_guard lock(g_logMutex);
    qInstallMessageHandler(g_pPreviousHandler);
    for (const LoggedMessage& message : g_heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.strCategory.constData());
        g_pPreviousHandler(message.nType, context, message.strText);
    }
    g_heldMessages.clear();
}

// Qt's own arguments (-platform, -display, ...) are among them and passed over by the parser.
std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

// Named after Qt has taken its own arguments (-platform, -display, ...) out of argv: those are
// not ignored.
void NameIgnoredArguments(int argc, char* argv[]) {
    const OutcomeOf<CommandLine> remaining = ParseCommandLine(ProgramArguments(argc, argv));
    if (!remaining) {
        return;  // refused before, when it could not have been
    }
    for (const std::string& strArg : remaining->ignored) {
        std::fprintf(stderr, "%s\n", IgnoredOptionLine(strArg).c_str());
    }
}

// The user's Pictures folder's Moravik_BT. Not made here: the first save makes it, so a run that
// saves nothing leaves no trace.
std::filesystem::path PicturesFolder() {
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString()) /
           "Moravik_BT";
}

}  // namespace

// Help and a malformed argument need no display, so they are answered before Qt looks for one.
int main(int argc, char* argv[]) {
    const OutcomeOf<CommandLine> parsed = ParseCommandLine(ProgramArguments(argc, argv));
    if (!parsed) {
        std::fprintf(stderr, "Moravik_BT: %s\n", parsed.Line().c_str());
        return 2;
    }
    const CommandLine& commandLine = *parsed;
    if (commandLine.strServe) {
        if (const OutcomeOf<ListenAddress> where = ParseListenAddress(*commandLine.strServe);
            !where) {
            std::fprintf(stderr, "Moravik_BT: --serve: %s\n", where.Line().c_str());
            return 2;
        }
    }
    if (commandLine.bHelp) {
        std::fputs(CommandLineHelp().c_str(), stdout);
        NameIgnoredArguments(argc, argv);
        return 0;
    }
    g_pPreviousHandler = qInstallMessageHandler(HoldStartupMessage);
    QApplication application(argc, argv);
    ReleaseStartupMessages();
    NameIgnoredArguments(argc, argv);
    // The name is left unset: Qt then takes the executable's file name, the caption of every
    // message box.
    QApplication::setApplicationVersion(QStringLiteral(MORAVIK_VERSION));
    // One port list for the window and the port, so an entry's number opens that entry's port.
    CSerialPortList portList;
    // Unless the user picked a folder, pictures go to the folder the program was started in, or
    // with --pictures (the desktop menu's entry) to the user's Pictures folder's Moravik_BT.
    const std::filesystem::path folder =
        commandLine.bPictures ? PicturesFolder() : CPictureFolder::StartedIn();
    CFrameStore store(folder);
    if (commandLine.bPictures) {
        store.MakeWhenMissing(folder);
    }
    CVideoRecorder recorder(CreateRecordFile);
    CRecordingSink recording(recorder, ERecordScope::Video, store);
    CCaptureController controller(std::make_unique<CnComm>());
    controller.SetReconnect(commandLine.bReconnect);
    CQtSettings settings(CQtSettings::DefaultFile());
    CPortRates rates(settings, commandLine.nRate);
    CRecordChoice record(settings);
    CStreamShare share(settings, stderr);
    CShareChoice shareChoice(settings, commandLine.strServe);
    CPictureFolder pictures(settings, store, store.GetFolder(),
                            CPictureFolder::FromCommandLine(commandLine.strFolder));
    CQtDialogHost host;
    CPreviewSink preview(host);
    // Each picture is shown, then saved, then recorded, then shared.
    controller.AddSink(preview);
    controller.AddSink(store);
    controller.AddSink(recording);
    controller.AddSink(share);
    // The list follows ports that come and go; without the watch it is the one read at start.
    if (!host.WatchPortFolder("/dev")) {
        std::fprintf(stderr,
                     "Moravik_BT: cannot watch /dev: the port list shows the ports present at "
                     "start only\n");
    }
    // Without logind nothing puts the machine to sleep through it, and a link that sleep broke
    // is lost and opened again by the reader's own loss: nothing to tell.
    static_cast<void>(host.WatchSleep());
    if (!host.EndWithSession()) {
        std::fprintf(stderr,
                     "Moravik_BT: cannot catch the session's end: a logout ends the program "
                     "without closing the port\n");
    }
    CMoravik_BTApp app(controller, recording, portList, rates, pictures, record, share,
                       shareChoice);
    app.InitInstance(host);  // false: the program has no event loop beyond its window
    return 0;
}
