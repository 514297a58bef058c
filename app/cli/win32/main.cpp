// moravik-capture's entry point (-municode): the command line as Windows keeps it, UTF-16, turned
// into UTF-8 once here. main's char arguments would come in the ANSI code page, in which a folder
// or film outside it loses its letters.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/CaptureProgram.h"
#include "base/win32/RunningMark.h"
#include "base/win32/Utf16.h"

int wmain(int argc, wchar_t* argv[]) {
    // The installer waits while this is held rather than replace the running program's file.
    const CRunningMark running;
    if (!running.Status()) {
        std::fprintf(stderr, "%s\n", running.Status().strLine.c_str());
    }
    std::vector<std::string> arguments;
    for (int nArg = 1; nArg < argc; ++nArg) {
        arguments.push_back(ToUtf8(argv[nArg]));
    }
    return RunCapture(arguments);
}
