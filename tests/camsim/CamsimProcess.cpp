/*
 * Starts a child process with its standard output on a pipe, then reads that output line by line
 * against a deadline and signals or reaps the child. The constructor keeps the child's pid and the
 * read end of the pipe for the other methods. ReadLine gathers raw bytes in m_strPending and cuts
 * lines from it, so text left over from one call serves the next. WaitForExit reaps the child and
 * sets the pid to -1, which tells the destructor that nothing is left to kill.
 */
#include "CamsimProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The filter runs before extraEnvironment is appended, so a test can still pass its own SUDO_UID
// or SUDO_GID. The "=" in each prefix keeps longer names that merely start alike.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment;
    for (char** pEntry = environ; *pEntry != nullptr; ++pEntry) {
        const std::string strEntry(*pEntry);
        if (!strEntry.starts_with("SUDO_UID=") && !strEntry.starts_with("SUDO_GID=")) {
            environment.push_back(strEntry);
        }
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    return environment;
}

// The strings must outlive the pointers.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& str : strings) {
        pointers.push_back(str.data());
    }
    // posix_spawn takes no count; it finds the end of both arrays by this null pointer.
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

CCamsimProcess::CCamsimProcess(const std::vector<std::string>& args,
                               const std::vector<std::string>& extraEnvironment) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    std::vector<std::string> argv{CAMSIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers = Pointers(argv);
    std::vector<std::string> environment = ChildEnvironment(extraEnvironment);
    std::vector<char*> environmentPointers = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in this order: fds[1] has to become standard output before
    // its original number is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int nError = posix_spawn(&m_nPid, CAMSIM_PATH, &actions, nullptr, pointers.data(),
                                   environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never report the end of output after the child
    // exits.
    close(fds[1]);
    m_fdOutput = fds[0];
    // posix_spawn returns its error instead of setting errno. The destructor does not run when a
    // constructor throws, so the read end is closed here.
    if (nError != 0) {
        close(m_fdOutput);
        throw std::system_error(nError, std::generic_category(), "spawning " CAMSIM_PATH);
    }
}

CCamsimProcess::~CCamsimProcess() {
    if (m_nPid > 0) {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    close(m_fdOutput);
}

std::optional<std::string> CCamsimProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // One read may bring several lines: after "a\nb\n" this call returns "a" and the next
        // returns "b" without touching the pipe, even with a zero timeout.
        const std::size_t nEnd = m_strPending.find('\n');
        if (nEnd != std::string::npos) {
            std::string strLine = m_strPending.substr(0, nEnd);
            m_strPending.erase(0, nEnd + 1);
            return strLine;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd output{m_fdOutput, POLLIN, 0};
        // The remaining time is checked first because poll takes a negative timeout as wait
        // forever. It is cut to whole milliseconds, so less than one left counts as expired.
        if (left.count() <= 0 || poll(&output, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[256];
        const ssize_t nRead = read(m_fdOutput, buffer, sizeof buffer);
        // Zero means the end of output. A last piece without a newline stays in m_strPending and
        // is not returned.
        if (nRead <= 0) {
            return std::nullopt;
        }
        m_strPending.append(buffer, static_cast<std::size_t>(nRead));
    }
}

void CCamsimProcess::Signal(int nSignal) {
    kill(m_nPid, nSignal);
}

std::optional<int> CCamsimProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int nStatus = 0;
        const pid_t nDone = waitpid(m_nPid, &nStatus, WNOHANG);
        if (nDone == m_nPid) {
            // Once reaped, the pid may be given to another process, so the destructor must not
            // signal it.
            m_nPid = -1;
            // A death by signal is told apart from a plain exit as shells do it: SIGKILL, signal
            // 9, gives 137.
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}
