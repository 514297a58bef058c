/*
 * Reads the arguments in one pass from left to right into a CommandLine. The first known option
 * with a bad value ends the pass with a failure line, while unknown arguments are collected and
 * the pass goes on. When an option with a value is repeated, the last one wins. Both spellings of
 * the rate share ParseRate, and the texts are returned for the caller to print.
 */
#include "ui/CommandLine.h"

#include "serial/LineRate.h"

namespace {

constexpr const char* RATE_OPTION = "--rate";

// The rate after --rate, or the line that says what is wrong.
OutcomeOf<std::uint32_t> ParseRate(const std::string* pText) {
    // Null means that --rate was the last argument; text that is present but wrong gets the
    // message below, which quotes it.
    if (pText == nullptr) {
        return Outcome::Failed("--rate needs a rate in baud, such as --rate 921600");
    }
    const std::optional<std::uint32_t> nRate = LineRate::Parse(*pText);
    if (!nRate) {
        return Outcome::Failed("--rate: \"" + *pText +
                               "\" is not a rate in baud (a whole number from 1 to " +
                               std::to_string(LineRate::MAXIMUM) + ", such as 921600)");
    }
    return *nRate;
}

}  // namespace

// Other arguments are passed over, as the program always did: a shortcut that hands it a file
// name still starts it. They are listed, so that a mistyped option can be named to the user.
OutcomeOf<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    // With the equals sign included, an argument such as --rates does not match and ends up among
    // the ignored ones.
    const std::string strRateEquals = std::string(RATE_OPTION) + "=";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        if (strArg == "--no-reconnect") {
            result.bReconnect = false;
        } else if (strArg == "--help" || strArg == "-h") {
            // Parsing goes on after this, so a malformed option later in the line still fails even
            // though help was asked for.
            result.bHelp = true;
        } else if (strArg == "--pictures") {
            result.bPictures = true;
        } else if (strArg == "--folder") {
            // An empty argument, such as a quoted shell variable that is unset, is refused like a
            // missing one.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return Outcome::Failed("--folder needs a folder, such as --folder ~/pictures");
            }
            // Stepping i past the value keeps it from being read as an option on the next turn.
            result.strFolder = args[++i];
        } else if (strArg == "--serve") {
            // Only a missing or empty value is refused here; any other text is stored as given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return Outcome::Failed("--serve needs [ADDR:]PORT, such as --serve 8080");
            }
            result.strServe = args[++i];
        } else if (strArg == RATE_OPTION) {
            // For --rate 9600 at positions 0 and 1, i moves to 1 and the loop resumes at 2. The
            // pointer refers to an element of args, which does not change during the call.
            const std::string* pValue = i + 1 < args.size() ? &args[++i] : nullptr;
            const OutcomeOf<std::uint32_t> nRate = ParseRate(pValue);
            if (!nRate) {
                return nRate.Failure();
            }
            result.nRate = *nRate;
        } else if (strArg.rfind(strRateEquals, 0) == 0) {
            // --rate=9600 yields 9600. A bare --rate= yields an empty text and not null, so it is
            // parsed as a value rather than reported as missing.
            const std::string strValue = strArg.substr(strRateEquals.size());
            const OutcomeOf<std::uint32_t> nRate = ParseRate(&strValue);
            if (!nRate) {
                return nRate.Failure();
            }
            result.nRate = *nRate;
        } else {
            result.ignored.push_back(strArg);
        }
    }
    return result;
}

// The line has no newline at its end; the caller adds it.
std::string IgnoredOptionLine(const std::string& strArg) {
    return "Moravik_BT: ignored option \"" + strArg + "\"";
}

// The text is fixed and ends with a newline. Nothing ties it to the parser, so a change to an
// option or a default has to be made here too.
std::string CommandLineHelp() {
    return "Usage: Moravik_BT [--rate N] [--folder DIR] [--pictures] [--serve [ADDR:]PORT]\n"
           "                  [--no-reconnect]\n"
           "Shows and saves the JPEG images of a camera module on a serial port.\n"
           "\n"
           "  --rate N        open every port at N baud (such as 921600) this run, in place of\n"
           "                  the rate picked for it in the window menu; 115200 by default\n"
           "  --folder DIR    save the pictures in DIR this run, in place of the folder picked\n"
           "                  in the window menu\n"
           "  --pictures      by default, save in the Moravik_BT folder of your Pictures folder\n"
           "                  rather than the folder the program started in\n"
           "  --serve [ADDR:]PORT\n"
           "                  share the camera with other programs from the start, as the window\n"
           "                  menu's Share stream does, on PORT of this machine alone (8080), or\n"
           "                  of ADDR (0.0.0.0: every address), this run; beyond this machine\n"
           "                  the addresses carry the token kept with the settings\n"
           "  --no-reconnect  when the link to the camera is lost, close the port and say so,\n"
           "                  instead of opening it again by itself\n"
           "  --help          show this text\n"
           "\n"
           "Any other argument is passed over, and named on standard error as an ignored option.\n";
}
