// camsim: a serial camera on a pseudo-terminal, for trying the viewer without hardware.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "serial/SerialPortList.h"
#include "tools/camsim/CamsimOptions.h"
#include "tools/camsim/DevLink.h"
#include "tools/camsim/ImageSource.h"
#include "tools/camsim/LineFaults.h"
#include "tools/camsim/LinePacer.h"
#include "tools/camsim/NoiseSource.h"
#include "tools/camsim/PtyCamera.h"
#include "tools/camsim/StopSignal.h"
#include "tools/camsim/TerminalOwner.h"

namespace {

// Two codes let a script tell a failure while running (1) from a command line that was refused
// (2).
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr const char* DEV_FOLDER = "/dev";
constexpr const char* DEV_LINK_PREFIX = "/dev/ttyUSB";

// A null result means that there is no link, and callers must test for it. A path given by the
// user goes straight to Create; the check that /dev is writable applies only to the automatic
// name, where running without a link is an accepted outcome and not an error.
std::unique_ptr<CDevLink> MakeLink(const CamsimSettings& settings, const std::string& strSlave) {
    if (!settings.bLink) {
        std::cout << "link: none (--no-link)" << std::endl;
        return nullptr;
    }
    if (!settings.strLink.empty()) {
        return CDevLink::Create(settings.strLink, strSlave);
    }
    if (!CDevLink::MayLinkIn(DEV_FOLDER)) {
        std::cout << "link: none (" << DEV_FOLDER
                  << " is not writable; run as root or give --link PATH)" << std::endl;
        return nullptr;
    }
    return CDevLink::CreateFirstFree(DEV_LINK_PREFIX, strSlave);
}

// Under sudo, whom the terminal goes to, so that the user's viewer may open it.
std::optional<CTerminalOwner> TerminalOwner() {
    std::string strWarning;
    std::optional<CTerminalOwner> owner =
        CTerminalOwner::FromEnvironment(CTerminalOwner::ProcessEnvironment(), &strWarning);
    // The warning goes to standard error, so it cannot come before the "slave:" line that scripts
    // read from standard output.
    if (!strWarning.empty()) {
        std::cerr << "camsim: warning: " << strWarning << '\n';
    }
    return owner;
}

// Wine serves COM<n> from the link dosdevices/com<n> of its prefix: "COM5" for such a link.
std::optional<std::string> WineComName(const std::string& strLink) {
    const std::filesystem::path link(strLink);
    const std::string strName = link.filename().string();
    // The length test comes before strName[3] is read. Four to six characters after which "com" is
    // taken off leave one to three digits, the first not 0: dosdevices/com5 gives COM5, while
    // com05, com1234 and an upper-case COM5 give nothing.
    if (link.parent_path().filename() != "dosdevices" || strName.size() < 4 || strName.size() > 6 ||
        strName.compare(0, 3, "com") != 0 || strName[3] == '0' ||
        !std::all_of(strName.begin() + 3, strName.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return "COM" + strName.substr(3);
}

// Scans the way the viewer does, so the entry printed is the one the viewer shows when it
// starts now.
void PrintPortEntry(const std::string& strLink) {
    if (const std::optional<std::string> strCom = WineComName(strLink)) {
        std::cout << "port list entry under Wine: " << *strCom
                  << ", once registered in HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM" << std::endl;
        return;
    }
    CSerialPortList list;
    if (const Outcome scanned = list.Scan(); !scanned) {
        std::cout << "port list entry: unknown (" << scanned.strLine << ")" << std::endl;
        return;
    }
    for (const SerialPortEntry& entry : list.GetPresent()) {
        // The paths are compared as text, so the link has to be spelled as the scan spells it.
        if (entry.strDevice == strLink) {
            std::cout << "port list entry: " << entry.strText << std::endl;
            return;
        }
    }
    std::cout << "port list entry: none, as the viewer lists serial devices in /dev only; open "
              << strLink << " to reach the camera" << std::endl;
}

// An empty list prints nothing and still counts as success; only a failed scan gives a non-zero
// code.
int ListPorts() {
    CSerialPortList list;
    if (const Outcome scanned = list.Scan(); !scanned) {
        std::cerr << "camsim: " << scanned.strLine << '\n';
        return EXIT_FAILED;
    }
    for (const SerialPortEntry& entry : list.GetPresent()) {
        std::cout << entry.strText << '\n';
    }
    return 0;
}

CImageSource MakeSource(const CamsimSettings& settings) {
    if (settings.strImages.empty()) {
        return CImageSource::Generated(settings.nWidth, settings.nHeight, settings.bThumbnail);
    }
    return CImageSource::FromFolder(settings.strImages, settings.bThumbnail);
}

// The camera's terminal, owned by the invoking user under sudo.
std::unique_ptr<CPtyCamera> NewCamera(const std::optional<CTerminalOwner>& owner) {
    auto pCamera = std::make_unique<CPtyCamera>();
    // Each new terminal starts with its own ownership, so this is done again after every return,
    // not just at the start. It happens before the path is printed or linked, so a viewer that
    // reacts to either finds the terminal already handed over.
    if (owner) {
        owner->Apply(pCamera->SlavePath());
    }
    return pCamera;
}

int Run(const CamsimSettings& settings) {
    // Comes first so that a stop signal during the setup below stays pending until a wait lets it
    // in, instead of ending the process before the link can be cleaned up.
    CStopSignal::Install();
    CImageSource source = MakeSource(settings);
    const std::optional<CTerminalOwner> owner = TerminalOwner();
    std::unique_ptr<CPtyCamera> pCamera = NewCamera(owner);
    // The first line is read by scripts and tests: keep its form.
    std::cout << "slave: " << pCamera->SlavePath() << std::endl;
    if (owner) {
        std::cout << "terminal: " << owner->Describe(pCamera->SlavePath()) << std::endl;
    }
    // Declared after pCamera, so on leaving Run the link is destroyed before the terminal it
    // points to.
    const std::unique_ptr<CDevLink> pLink = MakeLink(settings, pCamera->SlavePath());
    if (pLink) {
        if (!pLink->ReplacedTarget().empty()) {
            std::cout << "replaced dangling link " << pLink->Path() << " (its terminal "
                      << pLink->ReplacedTarget() << " had gone)" << std::endl;
        }
        std::cout << "link: " << pLink->Path() << " -> " << pCamera->SlavePath() << std::endl;
        PrintPortEntry(pLink->Path());
    }
    CNoiseSource noise(settings.nSeed.value_or(std::random_device{}()));
    LineFaultSettings faultSettings{settings.nLoseEoi, settings.nLoseRequest, settings.dDropRate};
    // Without a given seed the noise is seeded from random_device, but the line faults keep the
    // default seed of their own settings.
    if (settings.nSeed) {
        faultSettings.nSeed = *settings.nSeed;
    }
    CLineFaults faults(faultSettings);
    // Filled by position: the values must stay in the order of the struct's members.
    ServeSettings serve{settings.nCount, settings.nNoise,  settings.bFlood, settings.bNoAnswer,
                        std::nullopt,    settings.latency, settings.jitter};
    const CLinePacer pacer(settings.nRate, settings.nChunk);
    // A null log quiets Serve only; the lines that Run prints itself still appear.
    std::ostream* pLog = settings.bQuiet ? nullptr : &std::cout;
    // Each drop of the link ends one terminal's life; the images go on counting across them.
    for (const LinkDrop& drop : settings.drops) {
        serve.hangUpAfter = drop.hangUpAfter;
        // Any end other than a hang-up finishes the run, and the drops still left in the list are
        // skipped.
        if (pCamera->Serve(source, noise, faults, pacer, serve, pLog) != EServeEnd::HangUp) {
            return 0;
        }
        pCamera.reset();  // closing the master hangs the viewer's end up
        std::cout << "hung up the terminal" << std::endl;
        if (!drop.returnAfter) {
            std::cout << "camera gone until stopped" << std::endl;
            // Sleep returns early on a stop signal, so the one-second step does not delay the
            // exit; the loop just starts another wait while the flag is clear.
            while (!CStopSignal::Requested()) {
                CStopSignal::Sleep(std::chrono::seconds(1));
            }
            return 0;
        }
        CStopSignal::Sleep(*drop.returnAfter);
        // Sleep does not say whether the time ran out or a signal cut it short; without this test
        // a stop request would first bring up a new terminal.
        if (CStopSignal::Requested()) {
            return 0;
        }
        pCamera = NewCamera(owner);
        // The new terminal may have a different path. Pointing the existing link at it lets a
        // viewer reopen the camera under the same name.
        if (pLink) {
            pLink->Retarget(pCamera->SlavePath());
        }
        std::cout << "returned on " << pCamera->SlavePath()
                  << (pLink ? " under " + pLink->Path() : std::string()) << std::endl;
    }
    // Clears the time left over from the last drop, which would otherwise hang up this final
    // terminal as well. With no drops listed, this is the only Serve call.
    serve.hangUpAfter.reset();
    pCamera->Serve(source, noise, faults, pacer, serve, pLog);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string strError;
    const std::optional<CamsimSettings> settings = CCamsimOptions::Parse(args, &strError);
    if (!settings) {
        std::cerr << "camsim: " << strError << "\nTry 'camsim --help'.\n";
        return EXIT_USAGE;
    }
    // Help and the port list are answered before Run, so neither creates a terminal or a link or
    // changes the signal mask.
    if (settings->bHelp) {
        std::cout << CCamsimOptions::Usage();
        return 0;
    }
    if (settings->bListPorts) {
        return ListPorts();
    }
    // Catching here makes sure the stack is unwound: Run's link and camera have been destroyed by
    // the time the message is printed.
    try {
        return Run(*settings);
    } catch (const std::exception& error) {
        std::cerr << "camsim: " << error.what() << '\n';
        return EXIT_FAILED;
    }
}
