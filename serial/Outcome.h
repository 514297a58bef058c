// Whether a call that can be refused worked, and if not, why: the one way the serial layer and
// the capture controller report a failure. The cause travels with the answer; nothing is left on
// the side to be asked for later.
#pragma once

#include <string>
#include <utility>

struct Outcome {
    bool bOk = true;
    // What the user reads: the device and the cause in plain words, with what to do for the
    // usual causes ("/dev/ttyUSB0: in use by minicom (pid 4242)"). Empty when it worked.
    std::string strLine;
    // The system's code (errno on Linux, GetLastError on Windows); 0 when the cause is not the
    // system's, as for a port number that names no port.
    int nSystemCode = 0;

    explicit operator bool() const { return bOk; }

    static Outcome Ok() { return {}; }
    static Outcome Failed(std::string strLine, int nSystemCode = 0) {
        return {false, std::move(strLine), nSystemCode};
    }
};
