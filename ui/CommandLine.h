// The program's command line, the same on every platform.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    // --no-reconnect: a lost link closes the port and says why, as a failed read always did.
    bool bReconnect = true;
    bool bHelp = false;  // --help
};

// Parses the arguments after the program's name; others are passed over. False, with *pError a
// line for the user, when a known one is malformed.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* pCommandLine,
                      std::string* pError);

// What --help shows.
std::string CommandLineHelp();
