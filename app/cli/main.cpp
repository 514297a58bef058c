// moravik-capture: the camera from scripts and time-lapse. Wires the port list, the port, the
// store and the controller to the headless loop, and says how the run went in its exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/CaptureLoop.h"
#include "app/cli/CaptureOptions.h"
#include "app/cli/CaptureReport.h"
#include "app/cli/CaptureSession.h"
#include "app/cli/Console.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/PortChoice.h"
#include "app/cli/UserSettings.h"
#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/VideoRecorder.h"
#include "serial/CnComm.h"
#include "serial/RecordFile.h"
#include "serial/SerialPortList.h"
#include "ui/PortRates.h"

namespace {

// Hands the status back, so a caller can report and return in one statement.
int Fail(int nStatus, const std::string& strLine) {
    std::fprintf(stderr, "moravik-capture: %s\n", strLine.c_str());
    return nStatus;
}

std::string Listed(const std::vector<SerialPortEntry>& entries) {
    if (entries.empty()) {
        return "there is no serial port";
    }
    std::string strList = "the ports are";
    for (const SerialPortEntry& entry : entries) {
        // Comparing addresses finds the first entry, which gets a space where later ones get a
        // comma: "the ports are COM3, COM4".
        strList += (&entry == &entries.front() ? " " : ", ") + entry.strText;
    }
    return strList;
}

// The folder is made when it is missing, so a script can name a new one.
int PrepareFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // is_directory is asked only when creating gave no error, so the message below has either the
    // system's reason or "not a folder".
    if (ec || !std::filesystem::is_directory(folder)) {
        // u8string yields char8_t, so the bytes are copied one by one into a plain string and stay
        // UTF-8.
        const std::u8string strPath = folder.u8string();
        return Fail(EXIT_FILE_ERROR, std::string(strPath.begin(), strPath.end()) + ": " +
                                         (ec ? ec.message() : "not a folder"));
    }
    return EXIT_ALL_SAVED;
}

// For --folder -: the image is saved by the store's rule into a folder of the run's own, then
// goes to standard output, and the folder with it.
class CScratchFolder {
public:
    // Only chooses the path; PrepareFolder creates the folder later. The random number keeps runs
    // at the same time apart, and the current folder serves when the system names no temporary
    // one.
    CScratchFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::random_device random;
        m_path = (ec ? std::filesystem::path(".") : base) /
                 ("moravik-capture-" + std::to_string(random()));
    }
    ~CScratchFolder() {
        // The error code keeps a failed removal from throwing out of the destructor. A folder that
        // was never made is no error either.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the same folder a second time, perhaps while the other is still using
    // it.
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

int CopyToStandardOutput(const std::string& strPath) {
    std::ifstream file(std::filesystem::path(std::u8string(strPath.begin(), strPath.end())),
                       std::ios::binary);
    // The whole file is read into memory before the first byte goes out. Reading through the
    // buffer iterators leaves the stream's state alone, so the test of file below tells whether it
    // opened.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    // Must come before the first write, or line ends inside the image could be changed on Windows.
    Console::BinaryStandardOutput();
    errno = 0;
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        return Fail(EXIT_FILE_ERROR,
                    std::string("standard output: ") + std::strerror(errno != 0 ? errno : EIO));
    }
    return EXIT_ALL_SAVED;
}

}  // namespace

int main(int argc, char* argv[]) {
    const OutcomeOf<CaptureOptions> parsed =
        ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc));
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
    // A failed read ends only a run that needs a port; with bListPorts set, whatever entries were
    // read are still printed.
    if (const Outcome read = portList.ReadPorts(&entries); !read && !options.bListPorts) {
        return Fail(EXIT_NOT_OPENED, "no serial port: " + read.strLine);
    }
    entries = PortChoice::Sorted(entries);
    if (options.bListPorts) {
        for (const SerialPortEntry& entry : entries) {
            std::printf("%s\n", entry.strText.c_str());
        }
        return EXIT_ALL_SAVED;
    }
    std::optional<SerialPortEntry> port;
    if (options.strPort.empty()) {
        // Without a port option the choice must be unambiguous: exactly one entry is taken, while
        // none or several end the run with the list in the message.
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

    std::error_code ec;
    // Lives until main returns, so the folder is removed only after the return expression,
    // including the copy to standard output, has been evaluated.
    const std::optional<CScratchFolder> scratch =
        options.ToStandardOutput() ? std::make_optional<CScratchFolder>() : std::nullopt;
    // The scratch folder wins, then the current folder when none was named, then the named one. If
    // the current folder cannot be read, the path is empty and "." takes its place below.
    const std::filesystem::path folder = scratch ? scratch->Path()
                                         : options.strFolder.empty()
                                             ? std::filesystem::current_path(ec)
                                             : std::filesystem::path(options.strFolder);
    if (const int nStatus = PrepareFolder(folder.empty() ? "." : folder); nStatus != 0) {
        return nStatus;
    }
    const std::unique_ptr<ISettings> pSettings = OpenUserSettings();
    CPortRates rates(*pSettings, options.nRate);
    CFrameStore store(folder.empty() ? "." : folder, options.nameTemplate);
    CVideoRecorder recorder(CreateRecordFile);
    CCaptureController controller(std::make_unique<CnComm>(), store);
    controller.SetReconnect(options.bReconnect);
    // The same test on strRecord decides below whether the session gets the recorder. Without a
    // record file it gets null and skips starting and ending a film.
    if (!options.strRecord.empty()) {
        recorder.SetFile(std::filesystem::path(
            std::u8string(options.strRecord.begin(), options.strRecord.end())));
        recorder.SetPlaybackRate(options.dRecordRate);
        controller.SetRecorder(&recorder, ERecordScope::Every);
    }
    controller.SetLineRate(rates.RateFor(port->strName));
    CCaptureLoop loop;
    controller.SetFrontEnd(&loop, nullptr);
    // With the image on standard output, events go to standard error.
    CCaptureReport report(scratch ? stderr : stdout, stderr, options.bJson,
                          !options.bQuiet && Console::IsTerminal(stderr));
    // A line per file would name a path in the scratch folder, which is gone once the program
    // ends.
    report.SetFileLines(!scratch);
    // Declared after the controller, loop and report, to which it keeps references, so it is
    // destroyed before them.
    CCaptureSession session(options, controller, loop, report,
                            options.strRecord.empty() ? nullptr : &recorder);
    // The session counts images in Take, so it has to be attached before Run; otherwise its count
    // would stay at zero.
    controller.SetEvents(&session);
    // Comes before Run because the session already checks for a stop while the port is opening.
    Console::CatchStop();
    const int nStatus = session.Run(*port);
    // The controller outlives the session, so its pointer is cleared before the session is
    // destroyed.
    controller.SetEvents(nullptr);
    // Only a run that ended with EXIT_ALL_SAVED sends the last saved image. After any other
    // status, such as 5 when the duration ran out first, no image is copied and that status is
    // returned. A failed copy turns success into EXIT_FILE_ERROR.
    if (scratch && nStatus == EXIT_ALL_SAVED) {
        return CopyToStandardOutput(store.GetLastPath());
    }
    return nStatus;
}
