// The built camsim program, started by a test with its standard output on a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Kills the program on destruction if it still runs. Test thread only.
class CCamsimProcess {
public:
    // The program gets the test's environment without sudo's SUDO_UID and SUDO_GID, so that
    // how the tests were started does not change what it prints, plus extraEnvironment
    // ("NAME=value").
    explicit CCamsimProcess(const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnvironment = {});
    ~CCamsimProcess();
    CCamsimProcess(const CCamsimProcess&) = delete;
    CCamsimProcess& operator=(const CCamsimProcess&) = delete;

    // The next line of its standard output without the newline; nothing on timeout or end.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

    void Signal(int nSignal);

    // The exit status, or nothing if it has not ended within timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

private:
    pid_t m_nPid = -1;
    int m_fdOutput = -1;
    std::string m_strPending;
};
