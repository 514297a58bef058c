// The camera's end of a pseudo-terminal, played by a test or a benchmark: it writes images into
// the master and reads the capture requests from it; the viewer opens the slave.
#pragma once

#include <chrono>
#include <string>

#include "support/TestFrames.h"
#include "tools/camsim/PtyPair.h"

// Whether the line keeps the terminal open beside the viewer.
enum class ESlave {
    // The viewer is the terminal's only user and sees a hang-up when the master closes.
    Released,
    // The master never sees a hang-up between the viewer's opens, and the line settings can be
    // read through SlaveFd().
    Kept,
};

// Owned and used by one thread at a time; Write may run on a thread of its own while the test
// reads nothing else from the line.
class CPtyLine {
public:
    // Throws std::system_error when no pseudo-terminal can be had.
    explicit CPtyLine(ESlave eSlave = ESlave::Released);

    const std::string& SlavePath() const { return m_pty.SlavePath(); }
    // -1 unless the slave is kept.
    int SlaveFd() const { return m_pty.Slave(); }
    // For a camera that waits on the master itself.
    int MasterFd() const { return m_pty.Master(); }

    // Writes every byte, waiting while the terminal is full. False when the master is closed,
    // the write fails or the viewer takes nothing for 30 s.
    bool Write(const Bytes& data);
    // What the viewer wrote, read until nCount bytes came or the time is up.
    Bytes Read(std::size_t nCount, std::chrono::milliseconds limit);
    // The camera goes away: the slave hangs up and stays dead.
    void CloseMaster() { m_pty.CloseMaster(); }

private:
    CPtyPair m_pty;
};
