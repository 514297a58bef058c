// The camera's end of a pseudo-terminal: the test writes images into the master and reads the
// capture requests from it; the viewer opens the slave.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The slave is not held open here, so the viewer is its only user and sees the hang-up when
// the master closes. Owned and used by one test thread at a time; Write may run on a thread of
// its own while the test reads nothing else from the line.
class CPtyLine {
public:
    CPtyLine();  // throws std::runtime_error when no pseudo-terminal can be had
    ~CPtyLine();
    CPtyLine(const CPtyLine&) = delete;
    CPtyLine& operator=(const CPtyLine&) = delete;

    const std::string& SlavePath() const { return m_strSlavePath; }

    // Writes every byte, waiting while the terminal is full. False when the master is closed,
    // the write fails or the viewer takes nothing for 30 s.
    bool Write(const std::vector<std::uint8_t>& data);
    // What the viewer wrote, read until nCount bytes came or the time is up.
    std::vector<std::uint8_t> Read(std::size_t nCount, std::chrono::milliseconds limit);
    // The camera goes away: the slave hangs up and stays dead.
    void CloseMaster();

private:
    int m_nMaster = -1;
    std::string m_strSlavePath;
};
