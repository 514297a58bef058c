/*
 * Moves bytes through a descriptor, polling in slices of at most 10 ms so that the loops soon look
 * at the clock again. WriteAllBytes limits the time without progress, ReadBytes the time in all.
 */
#include "support/linux/LineIo.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WAIT_MS = 10;

}  // namespace

bool WriteAllBytes(int fd, const Bytes& data, std::chrono::milliseconds stall) {
    std::size_t nDone = 0;
    auto stallEnd = Clock::now() + stall;
    while (nDone < data.size() && Clock::now() < stallEnd) {
        const ssize_t n = ::write(fd, data.data() + nDone, data.size() - nDone);
        if (n > 0) {
            nDone += static_cast<std::size_t>(n);
            // Each accepted chunk restarts the limit, so a slow but steady reader may take far
            // longer than stall in all.
            stallEnd = Clock::now() + stall;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd end{fd, POLLOUT, 0};
            ::poll(&end, 1, WAIT_MS);
        } else {
            return false;
        }
    }
    return nDone == data.size();
}

Bytes ReadBytes(int fd, std::size_t nCount, std::chrono::milliseconds limit, EHangUp eHangUp) {
    Bytes result;
    const auto deadline = Clock::now() + limit;
    std::uint8_t buffer[4096];
    while (result.size() < nCount && Clock::now() < deadline) {
        pollfd end{fd, POLLIN, 0};
        if (::poll(&end, 1, WAIT_MS) <= 0) {
            continue;
        }
        // Asks for no more than is missing: with 5000 wanted and 4096 read, the next call asks for
        // 904 and leaves the rest queued.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, nCount - result.size()));
        if (n > 0) {
            result.insert(result.end(), buffer, buffer + n);
        } else if (eHangUp == EHangUp::Ends && (end.revents & POLLHUP)) {
            break;
        } else {
            // A hang-up shows at once on every poll; waiting here keeps the read from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_MS));
        }
    }
    return result;
}
