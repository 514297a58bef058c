// The program's command line, the same on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Outcome.h"

struct CommandLine {
    // --no-reconnect: a lost link closes the port and says why, as a failed read always did.
    bool bReconnect = true;
    bool bHelp = false;  // --help
    // --rate N, --rate=N: every port opens at N baud this run, in place of the remembered rate.
    std::optional<std::uint32_t> nRate;
    // --folder DIR: pictures go to DIR this run, in place of the folder picked in the window.
    std::optional<std::string> strFolder;
    // --pictures: the folder to fall back on is the user's Pictures folder's Moravik_BT, not
    // the one the program started in (the desktop menu's entry starts it so).
    bool bPictures = false;
    // --serve [ADDR:]PORT: the camera is shared from the start this run, as the window menu's
    // "Share stream" shares it, on the address given. Whether it is an address is for the stream
    // server's own parser to say.
    std::optional<std::string> strServe;
    // Arguments it does not know, in order: passed over all the same, but named to the user.
    std::vector<std::string> ignored;
};

// Parses the arguments after the program's name; others are passed over. A line for the user
// when a known one is malformed.
OutcomeOf<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

// The line on standard error that names one ignored argument.
std::string IgnoredOptionLine(const std::string& strArg);

// What --help shows.
std::string CommandLineHelp();
