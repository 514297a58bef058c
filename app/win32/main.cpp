// The program's entry: COM for the picture decoder, the common controls, and the main
// window's host around the start-up.
// <windows.h> comes first, the others build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/win32/RegistrySettings.h"
#include "app/streaming/StreamShare.h"
#include "app/win32/MessageBoxes.h"
#include "app/win32/Win32DialogHost.h"
#include "base/win32/RunningMark.h"
#include "base/win32/Utf16.h"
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

// The arguments after the program's name, UTF-8.
std::vector<std::string> ProgramArguments() {
    std::vector<std::string> args;
    int nCount = 0;
    LPWSTR* ppArgs = CommandLineToArgvW(GetCommandLineW(), &nCount);
    if (ppArgs == nullptr) {
        return args;
    }
    for (int i = 1; i < nCount; ++i) {
        args.push_back(ToUtf8(ppArgs[i]));
    }
    LocalFree(ppArgs);
    return args;
}

// The user's Pictures folder's Moravik_BT, wherever Windows keeps Pictures (OneDrive may have
// moved it). Not made here: the first save makes it, so a run that saves nothing leaves no
// trace. Nothing when Windows cannot say where Pictures is.
std::optional<std::filesystem::path> PicturesFolder() {
    PWSTR pszPictures = nullptr;
    const HRESULT hr =
        SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DONT_VERIFY, nullptr, &pszPictures);
    if (FAILED(hr)) {
        CoTaskMemFree(pszPictures);
        ShowErrorBox(nullptr, ("Windows cannot say where your Pictures folder is (" +
                               SystemMessage(static_cast<DWORD>(hr)) +
                               "): pictures go to the folder the program started in.")
                                  .c_str());
        return std::nullopt;
    }
    std::filesystem::path folder = std::filesystem::path(pszPictures) / L"Moravik_BT";
    CoTaskMemFree(pszPictures);
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevious*/, PWSTR /*pszCommandLine*/,
                    int /*nShow*/) {
    // The installer waits while this is held rather than replace the running program's file.
    const CRunningMark running;
    if (!running.Status()) {
        std::fprintf(stderr, "%s\n", running.Status().strLine.c_str());
    }
    // The progress bar's class is among the Windows 95 set. The result is not looked at: a
    // class that is missing shows as a window that cannot be created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    // A program without a console says it in a box.
    const OutcomeOf<CommandLine> parsed = ParseCommandLine(ProgramArguments());
    if (!parsed) {
        ShowErrorBox(nullptr, parsed.Line().c_str());
        return 2;
    }
    const CommandLine& commandLine = *parsed;
    if (commandLine.strServe) {
        if (const OutcomeOf<ListenAddress> where = ParseListenAddress(*commandLine.strServe);
            !where) {
            ShowErrorBox(nullptr, ("--serve: " + where.Line()).c_str());
            return 2;
        }
    }
    // Seen where standard error is kept: a console that redirects it, or Wine's terminal.
    for (const std::string& strArg : commandLine.ignored) {
        std::fprintf(stderr, "%s\n", IgnoredOptionLine(strArg).c_str());
    }
    if (commandLine.bHelp) {
        try {
            ShowAppMessageBox(nullptr, CommandLineHelp(), 0);
        } catch (const std::exception& e) {
            ShowErrorBox(nullptr, e.what());
        }
        return 0;
    }

    const HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) {
        ShowErrorBox(nullptr, ("OleInitialize: " + SystemMessage(static_cast<DWORD>(hr))).c_str());
        return -1;
    }
    int nExitCode = 0;
    try {
        // One port list for the window and the port, so an entry's number opens that port.
        CSerialPortList portList;
        // Unless the user picked a folder, pictures go to the folder the program was started
        // in (the portable program's own, started from Explorer), or with --pictures (the
        // Start menu's shortcut) to the user's Pictures folder's Moravik_BT.
        const std::optional<std::filesystem::path> pictureFolder =
            commandLine.bPictures ? PicturesFolder() : std::nullopt;
        CFrameStore store(pictureFolder.value_or(CPictureFolder::StartedIn()));
        if (pictureFolder) {
            store.MakeWhenMissing(*pictureFolder);
        }
        CVideoRecorder recorder(CreateRecordFile);
        CRecordingSink recording(recorder, ERecordScope::Video, store);
        CCaptureController controller(std::make_unique<CnComm>());
        controller.SetReconnect(commandLine.bReconnect);
        CRegistrySettings settings;
        CPortRates rates(settings, commandLine.nRate);
        CRecordChoice record(settings);
        CStreamShare share(settings, stderr);
        CShareChoice shareChoice(settings, commandLine.strServe);
        CPictureFolder pictures(settings, store, store.GetFolder(),
                                CPictureFolder::FromCommandLine(commandLine.strFolder));
        CWin32DialogHost host(hInstance);
        CPreviewSink preview(host);
        // Each picture is shown, then saved, then recorded, then shared.
        controller.AddSink(preview);
        controller.AddSink(store);
        controller.AddSink(recording);
        controller.AddSink(share);
        CMoravik_BTApp app(controller, recording, portList, rates, pictures, record, share,
                           shareChoice);
        app.InitInstance(host);  // false: the program has no message loop beyond its window
    } catch (const std::exception& e) {
        ShowErrorBox(nullptr, e.what());
        nExitCode = -1;
    }
    OleUninitialize();
    return nExitCode;
}
