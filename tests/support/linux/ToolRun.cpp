#include "support/linux/ToolRun.h"

#include <cstdio>

ToolRun RunTool(const std::string& strCommand) {
    ToolRun run;
    std::FILE* pPipe = ::popen(("timeout 60 " + strCommand + " 2>&1").c_str(), "r");
    if (pPipe == nullptr) {
        return run;
    }
    char szBuffer[4096];
    for (std::size_t n; (n = std::fread(szBuffer, 1, sizeof(szBuffer), pPipe)) > 0;) {
        run.strOutput.append(szBuffer, n);
    }
    run.nStatus = ::pclose(pPipe);
    return run;
}

// Appended piece by piece: GCC 12 at -O3 takes "'" + string for an overlapping copy.
std::string ShellQuoted(const std::string& strText) {
    std::string strQuoted(1, '\'');
    strQuoted += strText;
    strQuoted += '\'';
    return strQuoted;
}
