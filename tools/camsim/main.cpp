// camsim: a serial camera on a pseudo-terminal, for trying the viewer without hardware.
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

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr const char* DEV_FOLDER = "/dev";
constexpr const char* DEV_LINK_PREFIX = "/dev/ttyUSB";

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
    if (!strWarning.empty()) {
        std::cerr << "camsim: warning: " << strWarning << '\n';
    }
    return owner;
}

// Scans the way the viewer does, so the entry printed is the one the viewer shows when it
// starts now.
void PrintPortEntry(const std::string& strLink) {
    CSerialPortList list;
    std::string strError;
    if (!list.Scan(&strError)) {
        std::cout << "port list entry: unknown (" << strError << ")" << std::endl;
        return;
    }
    for (const SerialPortEntry& entry : list.GetPresent()) {
        if (entry.strDevice == strLink) {
            std::cout << "port list entry: " << entry.strText << std::endl;
            return;
        }
    }
    std::cout << "port list entry: none (the viewer lists serial device names in /dev only)"
              << std::endl;
}

int ListPorts() {
    CSerialPortList list;
    std::string strError;
    if (!list.Scan(&strError)) {
        std::cerr << "camsim: " << strError << '\n';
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

int Run(const CamsimSettings& settings) {
    CStopSignal::Install();
    CImageSource source = MakeSource(settings);
    CPtyCamera camera;
    const std::optional<CTerminalOwner> owner = TerminalOwner();
    if (owner) {
        owner->Apply(camera.SlavePath());
    }
    // The first line is read by scripts and tests: keep its form.
    std::cout << "slave: " << camera.SlavePath() << std::endl;
    if (owner) {
        std::cout << "terminal: " << owner->Describe(camera.SlavePath()) << std::endl;
    }
    const std::unique_ptr<CDevLink> pLink = MakeLink(settings, camera.SlavePath());
    if (pLink) {
        if (!pLink->ReplacedTarget().empty()) {
            std::cout << "replaced dangling link " << pLink->Path() << " (its terminal "
                      << pLink->ReplacedTarget() << " had gone)" << std::endl;
        }
        std::cout << "link: " << pLink->Path() << " -> " << camera.SlavePath() << std::endl;
        PrintPortEntry(pLink->Path());
    }
    CNoiseSource noise(settings.nSeed.value_or(std::random_device{}()));
    LineFaultSettings faultSettings{settings.nLoseEoi, settings.nLoseRequest, settings.dDropRate};
    if (settings.nSeed) {
        faultSettings.nSeed = *settings.nSeed;
    }
    CLineFaults faults(faultSettings);
    const ServeSettings serve{settings.nCount, settings.nNoise, settings.bFlood};
    camera.Serve(source, noise, faults, CLinePacer(settings.nRate, settings.nChunk), serve,
                 settings.bQuiet ? nullptr : &std::cout);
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
    if (settings->bHelp) {
        std::cout << CCamsimOptions::Usage();
        return 0;
    }
    if (settings->bListPorts) {
        return ListPorts();
    }
    try {
        return Run(*settings);
    } catch (const std::exception& error) {
        std::cerr << "camsim: " << error.what() << '\n';
        return EXIT_FAILED;
    }
}
