// Runs a command-line tool the way a user would, for the tests that have real programs read what
// ours write (ffprobe, ffmpeg, curl).
#pragma once

#include <string>

struct ToolRun {
    int nStatus = -1;        // as pclose gives it; -1 when the tool could not be started
    std::string strOutput;  // standard output and standard error together
};

// Runs strCommand with sh under timeout(1), so a tool that hangs ends the test rather than holds
// it.
ToolRun RunTool(const std::string& strCommand);

// strText in single quotes, for sh; the tests' paths and addresses hold no quote.
std::string ShellQuoted(const std::string& strText);
