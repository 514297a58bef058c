#include "ui/CommandLine.h"

// Other arguments are passed over, as the program always did: a shortcut that hands it a file
// name still starts it.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* pCommandLine,
                      std::string* /*pError*/) {
    CommandLine result;
    for (const std::string& strArg : args) {
        if (strArg == "--no-reconnect") {
            result.bReconnect = false;
        } else if (strArg == "--help" || strArg == "-h") {
            result.bHelp = true;
        }
    }
    *pCommandLine = result;
    return true;
}

std::string CommandLineHelp() {
    return "Usage: Moravik_BT [--no-reconnect]\n"
           "Shows and saves the JPEG images of a camera module on a serial port.\n"
           "\n"
           "  --no-reconnect  when the link to the camera is lost, close the port and say so,\n"
           "                  instead of opening it again by itself\n"
           "  --help          show this text\n";
}
