// Who else has a serial device open: another program reading the same port steals bytes and
// corrupts images without a word, so the port is refused while one does.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

struct PortHolder {
    pid_t nPid = 0;
    std::string strProgram;  // the process's name, "minicom"; "?" when it cannot be read

    // "minicom (pid 4242)"
    std::string Text() const;
};

namespace PortHolders {

// The process name of nPid, from strProcDir/<pid>/comm; "?" when it cannot be read.
std::string ProgramName(const std::string& strProcDir, pid_t nPid);

// A process other than this one that has strDevice (or the terminal it links to) open, as far
// as this user may look into other processes' descriptors under strProcDir ("/proc").
std::optional<PortHolder> FindProcess(const std::string& strDevice,
                                      const std::string& strProcDir = "/proc");

}  // namespace PortHolders
