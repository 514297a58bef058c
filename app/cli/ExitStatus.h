// moravik-capture's exit statuses, which scripts act on: documented in --help and the manual.
#pragma once

enum ExitStatus : int {
    EXIT_ALL_SAVED = 0,     // every image asked for was saved
    EXIT_USAGE = 2,         // the command line is wrong
    EXIT_NOT_OPENED = 3,    // the port did not open
    EXIT_NO_ANSWER = 4,     // the camera did not answer in time
    EXIT_FEWER_IMAGES = 5,  // the link was lost for good, or the duration ran out first
    EXIT_FILE_ERROR = 6,    // a picture could not be written
    EXIT_STOPPED = 130,     // Ctrl+C, SIGINT or SIGTERM; Windows' logoff or shutdown
};
