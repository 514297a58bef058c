#include "app/cli/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>

namespace {
std::atomic<bool> g_bStop{false};

// Runs on a thread of its own. A closing console ends the process as soon as this returns, so
// it waits there for the run to stop (main returning ends the process first); Ctrl+C and
// Ctrl+Break only ask.
BOOL WINAPI OnConsoleControl(DWORD nEvent) {
    switch (nEvent) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_bStop.store(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
            g_bStop.store(true);
            Sleep(4000);
            return TRUE;
        default:
            return FALSE;
    }
}
}  // namespace

void Console::CatchStop() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool Console::StopRequested() {
    return g_bStop.load();
}

bool Console::IsTerminal(std::FILE* pFile) {
    return _isatty(_fileno(pFile)) != 0;
}

void Console::BinaryStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
}
