// moravik-capture: the camera from scripts and time-lapse. Wires the port list, the port, the
// store and the controller to the headless loop, and says how the run went in its exit status.
#include "app/cli/CaptureProgram.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/CaptureLoop.h"
#include "app/cli/CaptureOptions.h"
#include "app/cli/CaptureReport.h"
#include "app/cli/CaptureSession.h"
#include "app/cli/Console.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/PicturePipe.h"
#include "app/cli/PortChoice.h"
#include "app/cli/UserSettings.h"
#include "app/streaming/StreamAccess.h"
#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/RecordingSink.h"
#include "capture/Utf8Path.h"
#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "serial/CnComm.h"
#include "serial/SerialPortList.h"
#include "share/StreamServer.h"
#include "share/StreamSink.h"
#include "ui/PortRates.h"

namespace {

// Hands the status back so that a caller can report and return in one statement. The line goes to
// standard error, which keeps standard output free for paths, events or pictures.
int Fail(int nStatus, const std::string& strLine) {
    std::fprintf(stderr, "moravik-capture: %s\n", strLine.c_str());
    return nStatus;
}

// Ends an error message with what the user could have chosen. Entries whose texts are COM3 and
// COM5 give "the ports are COM3, COM5".
std::string Listed(const std::vector<SerialPortEntry>& entries) {
    if (entries.empty()) {
        return "there is no serial port";
    }
    std::string strList = "the ports are";
    for (const SerialPortEntry& entry : entries) {
        // The first entry is recognised by its address, which works only while the loop variable
        // is a reference; a copy would never match.
        strList += (&entry == &entries.front() ? " " : ", ") + entry.strText;
    }
    return strList;
}

// The folder is made when it is missing, so a script can name a new one.
int PrepareFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder that already exists sets no error. The directory test that follows catches a path
    // that exists as something else.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        return Fail(EXIT_FILE_ERROR, Utf8(folder) + ": " + (ec ? ec.message() : "not a folder"));
    }
    return EXIT_ALL_SAVED;
}

}  // namespace

// Goes from the cheap checks to the costly ones: the command line, the port, the folder, the
// stream server, and last the run itself. Each stage returns its own exit status at once, so a
// wrong option or port name is reported before a folder is made or a server started. The objects
// built on the way are locals that refer to one another, so their order of declaration matters
// when one is added.
int RunCapture(const std::vector<std::string>& arguments) {
    Console::Utf8Output();
    const OutcomeOf<CaptureOptions> parsed = ParseCaptureOptions(arguments);
    if (!parsed) {
        return Fail(EXIT_USAGE, parsed.Line());
    }
    const CaptureOptions& options = *parsed;
    if (options.bHelp) {
        std::fputs(CaptureHelp().c_str(), stdout);
        return EXIT_ALL_SAVED;
    }

    CSerialPortList portList;
    std::vector<SerialPortEntry> entries;
    // A failed read of the list ends the run here unless the list itself was asked for.
    if (const Outcome read = portList.ReadPorts(&entries); !read && !options.bListPorts) {
        return Fail(EXIT_NOT_OPENED, "no serial port: " + read.strLine);
    }
    entries = PortChoice::Sorted(entries);
    if (options.bListPorts) {
        for (const SerialPortEntry& entry : entries) {
            std::printf("%s\n", ListedText(entry).c_str());
        }
        return EXIT_ALL_SAVED;
    }
    std::optional<SerialPortEntry> port;
    if (options.strPort.empty()) {
        // Without --port there must be exactly one candidate. None and several are both answered
        // as a usage error with the list, while a named port that is not found below gives
        // EXIT_NOT_OPENED.
        if (entries.size() != 1) {
            return Fail(EXIT_USAGE, "--port names the camera's port: " + Listed(entries));
        }
        port = entries.front();
    } else {
        port = PortChoice::Find(entries, options.strPort);
        if (!port) {
            return Fail(EXIT_NOT_OPENED,
                        options.strPort + " is no serial port here: " + Listed(entries));
        }
    }

    // --folder - sends every picture to standard output; files are saved unless the stream alone
    // was asked for.
    const bool bPipe = options.ToStandardOutput();
    // options.bSave alone is not enough: --folder - counts as a given folder and leaves it true,
    // but then the pictures go to the pipe and no folder may be prepared.
    const bool bSave = options.bSave && !bPipe;
    std::error_code ec;
    // With --folder - the dash is no path, so the current folder stands in. current_path returns
    // an empty path when it fails, which is why "." replaces an empty folder wherever it is used
    // below.
    const std::filesystem::path folder = options.strFolder.empty() || bPipe
                                             ? std::filesystem::current_path(ec)
                                             : Utf8Path(options.strFolder);
    if (bSave) {
        if (const int nStatus = PrepareFolder(folder.empty() ? "." : folder); nStatus != 0) {
            return nStatus;
        }
    }
    const std::unique_ptr<ISettings> pSettings = OpenUserSettings();
    CPortRates rates(*pSettings, options.nRate);
    CFrameStore store(folder.empty() ? "." : folder, options.nameTemplate);
    CVideoRecorder recorder(CreateRecordFile);
    CRecordingSink recording(recorder, ERecordScope::Every, store);
    CPicturePipe pipe(stdout);
    CCaptureController controller(std::make_unique<CnComm>());
    controller.SetReconnect(options.bReconnect);
    if (bPipe) {
        // Comes before any picture is written: on Windows a stream in text mode writes each byte
        // 0x0A as 0x0D 0x0A, which would corrupt the JPEG data.
        Console::BinaryStandardOutput();
        controller.AddSink(pipe);
    } else if (bSave) {
        controller.AddSink(store);
    }
    // The film is independent of where the pictures go: it is added beside the store or the pipe,
    // not in place of them.
    if (!options.strRecord.empty()) {
        recorder.SetFile(Utf8Path(options.strRecord));
        recorder.SetPlaybackRate(options.dRecordRate);
        recorder.SetPictureInterval(options.dInterval);
        controller.AddSink(recording);
    }
    // With pictures on standard output, events go to standard error.
    CCaptureReport report(bPipe ? stderr : stdout, stderr, options.bJson,
                          !options.bQuiet && Console::IsTerminal(stderr));
    // With pictures on standard output no file is left behind, so there is no path to print as a
    // line.
    report.SetFileLines(!bPipe);
    std::unique_ptr<CStreamServer> pServer;
    std::optional<CStreamSink> stream;
    if (options.serve) {
        // The access settings come from the user's settings and the listen address; the origin and
        // the viewer limit are then filled in from the command line on a copy. A failure in either
        // step counts as a usage error and returns before session.Run.
        OutcomeOf<StreamOptions> access =
            CStreamAccess(*pSettings).OptionsFor(*options.serve, options.bNewToken);
        if (!access) {
            return Fail(EXIT_USAGE, access.Line());
        }
        StreamOptions shared = *access;
        shared.strAllowOrigin = options.strAllowOrigin;
        shared.nMaxViewers = options.nMaxViewers;
        OutcomeOf<std::unique_ptr<CStreamServer>> started = CStreamServer::Start(shared);
        if (!started) {
            return Fail(EXIT_USAGE, "--serve: " + started.Line());
        }
        pServer = std::move(*started);
        stream.emplace(*pServer);
        controller.AddSink(*stream);
        report.Sharing(pServer->Urls());
    }
    controller.SetLineRate(rates.RateFor(port->strName));
    CCaptureLoop loop;
    // The controller gets the loop as its ICaptureThread, so port notifications and timers become
    // events that loop.Next hands out. The session is given the same loop; a second one would
    // leave it waiting for events posted elsewhere.
    controller.SetFrontEnd(&loop, nullptr);
    // The recording is passed only when a film was asked for; null tells the session that there is
    // none.
    CCaptureSession session(options, controller, loop, report,
                            options.strRecord.empty() ? nullptr : &recording);
    controller.AddSink(session);
    // The run goes on without the stops it cannot see, a warning and no error: nothing failed
    // yet, and a stop that ends it abruptly still leaves every saved picture whole.
    if (const Outcome caught = Console::CatchStop(); !caught) {
        std::fprintf(stderr, "moravik-capture: a stop may end the run abruptly: %s\n",
                     caught.strLine.c_str());
    }
    const int nStatus = session.Run(*port);
    return nStatus;
}
