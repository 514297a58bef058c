/*
 * Plays a camera on the master side of a pseudo-terminal: a thread of its own waits for a capture
 * request, answers with the image at the pace of the baud rate and notes when the last byte was
 * written. The next request is timed against that note. Both lists of times are shared with the
 * caller under m_mutex, and one atomic flag ends the request loop as well as a write in progress.
 */
#include "bench/PacedPtyCamera.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "capture/CameraProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int POLL_MS = 20;  // how soon a stop is noticed while no request comes

[[noreturn]] void ThrowErrno(const char* pszWhat) {
    throw std::system_error(errno, std::generic_category(), pszWhat);
}

// Writes everything unless stop is set meanwhile; false then. The master is non-blocking, so a
// viewer that has gone away cannot hold the camera for ever.
bool WriteAll(int fd, const std::uint8_t* pData, std::size_t nCount,
              const std::atomic<bool>& bStop) {
    while (nCount > 0) {
        if (bStop.load()) {
            return false;
        }
        const ssize_t n = ::write(fd, pData, nCount);
        if (n < 0 && errno == EAGAIN) {
            // The terminal's buffer is full: wait for room, but at most POLL_MS, so that the loop
            // sees a stop.
            pollfd master{fd, POLLOUT, 0};
            ::poll(&master, 1, POLL_MS);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ThrowErrno("write to the terminal's master");
        }
        pData += n;
        nCount -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// 8N1 puts ten bits on the line per byte, so 921,600 baud gives 92,160 bytes a second. nBaud must
// be at least 10, as SendImage divides by the result.
CPacedPtyCamera::CPacedPtyCamera(std::vector<std::uint8_t> image, std::int64_t nBaud)
    : m_image(std::move(image)), m_nBytesPerSecond(nBaud / 10) {}

CPacedPtyCamera::~CPacedPtyCamera() {
    Stop();
}

void CPacedPtyCamera::Start() {
    m_thread = std::thread(&CPacedPtyCamera::Serve, this);
}

void CPacedPtyCamera::Stop() {
    m_bStop.store(true);
    // Not joinable before Start or after an earlier Stop, so the destructor can follow an explicit
    // Stop.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::vector<std::chrono::nanoseconds> CPacedPtyCamera::Intervals() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_intervals;
}

std::vector<Clock::time_point> CPacedPtyCamera::LastBytes() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastBytes;
}

void CPacedPtyCamera::Serve() {
    bool bImageSent = false;
    while (!m_bStop.load()) {
        pollfd master{m_line.MasterFd(), POLLIN, 0};
        if (::poll(&master, 1, POLL_MS) <= 0) {
            continue;
        }
        std::array<std::uint8_t, 256> request{};
        const ssize_t nRead = ::read(m_line.MasterFd(), request.data(), request.size());
        const Clock::time_point tArrived = Clock::now();
        if (nRead <= 0 || std::find(request.begin(), request.begin() + nRead, CMD_CAPTURE) ==
                              request.begin() + nRead) {
            continue;
        }
        // m_lastBytes has an entry here: SendImage skips it only on a stop, which also ends this
        // loop.
        if (bImageSent) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_intervals.push_back(tArrived - m_lastBytes.back());
        }
        SendImage();
        bImageSent = true;
    }
}

// The schedule counts from the start of the image, so late wake-ups do not lower the rate.
void CPacedPtyCamera::SendImage() {
    // At 92,160 bytes a second a chunk is 184 bytes; below 500 the minimum of one keeps the loop
    // advancing.
    const std::size_t nChunk =
        std::max<std::size_t>(1, static_cast<std::size_t>(m_nBytesPerSecond / 500));
    const Clock::time_point tStart = Clock::now();
    for (std::size_t nSent = 0; nSent < m_image.size();) {
        const std::size_t nCount = std::min(nChunk, m_image.size() - nSent);
        // Multiplied before dividing to keep the nanoseconds: byte 184 is due after 1,996,527 ns.
        const auto due = std::chrono::nanoseconds(static_cast<std::int64_t>(nSent) * 1000000000 /
                                                  m_nBytesPerSecond);
        std::this_thread::sleep_until(tStart + due);
        if (!WriteAll(m_line.MasterFd(), m_image.data() + nSent, nCount, m_bStop)) {
            return;
        }
        nSent += nCount;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lastBytes.push_back(Clock::now());
}
