// A pseudo-terminal pair as a camera opens it: the terminal raw with no flow control, so bytes
// pass exactly as a serial line carries them, and the master non-blocking, so a camera can go on
// reading requests while the viewer is slow to take an image. camsim and the tests' cameras
// open their lines with it.
#pragma once

#include <string>

// Owns both descriptors until it closes them. One thread at a time.
class CPtyPair {
public:
    // Throws std::system_error naming the call that failed.
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    int Master() const { return m_fdMaster; }
    // -1 once closed.
    int Slave() const { return m_fdSlave; }
    // The terminal the viewer opens, "/dev/pts/3".
    const std::string& SlavePath() const { return m_strSlavePath; }

    // With no one else holding the terminal, the master then reports a hang-up; that is how a
    // camera sees the viewer close the port. The raw settings last as long as the master.
    void CloseSlave();
    // The camera goes away: whoever holds the terminal sees the hang-up.
    void CloseMaster();

private:
    int m_fdMaster = -1;
    int m_fdSlave = -1;
    std::string m_strSlavePath;
};
