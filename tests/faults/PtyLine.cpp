/*
 * Opens a pseudo-terminal and keeps only its master, set non-blocking; the slave is known by its
 * path alone. Write and Read wait in short polls, so both come back to their time checks while the
 * other end is idle. CloseMaster sets the descriptor to -1, which ends both loops and makes a
 * second close harmless.
 */
#include "PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {
// A viewer that takes nothing for this long is stuck; the camera gives up rather than hang.
constexpr auto STALL_LIMIT = std::chrono::seconds(30);
}  // namespace

CPtyLine::CPtyLine() {
    int nSlave = -1;
    char szName[256] = {};
    if (::openpty(&m_nMaster, &nSlave, szName, nullptr, nullptr) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    ::close(nSlave);
    m_strSlavePath = szName;
    if (::fcntl(m_nMaster, F_SETFL, ::fcntl(m_nMaster, F_GETFL) | O_NONBLOCK) != 0) {
        // Saved first, because close may overwrite errno before the message is built.
        const int nError = errno;
        ::close(m_nMaster);
        throw std::runtime_error(std::string("fcntl: ") + std::strerror(nError));
    }
}

CPtyLine::~CPtyLine() {
    CloseMaster();
}

bool CPtyLine::Write(const std::vector<std::uint8_t>& data) {
    std::size_t nDone = 0;
    auto stallEnd = std::chrono::steady_clock::now() + STALL_LIMIT;
    while (nDone < data.size() && m_nMaster >= 0 && std::chrono::steady_clock::now() < stallEnd) {
        const ssize_t n = ::write(m_nMaster, data.data() + nDone, data.size() - nDone);
        if (n > 0) {
            nDone += static_cast<std::size_t>(n);
            // Progress restarts the limit, so a slow but moving transfer may take longer than 30 s
            // in all.
            stallEnd = std::chrono::steady_clock::now() + STALL_LIMIT;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd fd{m_nMaster, POLLOUT, 0};
            ::poll(&fd, 1, 100);
        } else {
            return false;
        }
    }
    // Empty data counts as written, even on a closed master; a stall leaves nDone short.
    return nDone == data.size();
}

std::vector<std::uint8_t> CPtyLine::Read(std::size_t nCount, std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t buffer[256];
    while (m_nMaster >= 0 && result.size() < nCount &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd fd{m_nMaster, POLLIN, 0};
        if (::poll(&fd, 1, 10) <= 0) {
            continue;
        }
        // Takes no more than is still missing, so later bytes wait for the next Read: for nCount
        // 300, at most 256 and then the remaining 44.
        const ssize_t n =
            ::read(m_nMaster, buffer, std::min(sizeof buffer, nCount - result.size()));
        if (n > 0) {
            result.insert(result.end(), buffer, buffer + n);
        } else {
            // A master whose slave nobody holds reports a hang-up at once; do not spin on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return result;
}

void CPtyLine::CloseMaster() {
    if (m_nMaster >= 0) {
        ::close(m_nMaster);
        m_nMaster = -1;
    }
}
