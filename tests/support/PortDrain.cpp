/*
 * Moves bytes out of a port by peeking and consuming in turn; DrainPort repeats that until a
 * steady-clock deadline, while WaitForQueued polls the queued count alone.
 */
#include "support/PortDrain.h"

#include <algorithm>
#include <span>
#include <thread>

#include "serial/ISerialPort.h"

std::size_t TakeReceived(ISerialPort& port, std::size_t nMost, std::vector<std::uint8_t>* pInto) {
    std::size_t nTaken = 0;
    while (nTaken < nMost) {
        std::span<const std::uint8_t> run = port.PeekReceived();
        if (run.empty()) {
            break;
        }
        // Cut to what is still wanted, the rest staying queued: with nMost 10 and runs of 8, the
        // second pass takes 2.
        run = run.first(std::min(run.size(), nMost - nTaken));
        if (pInto != nullptr) {
            pInto->insert(pInto->end(), run.begin(), run.end());
        }
        port.ConsumeReceived(run.size());
        nTaken += run.size();
    }
    return nTaken;
}

std::vector<std::uint8_t> DrainPort(ISerialPort& port, std::size_t nCount,
                                    std::chrono::milliseconds limit) {
    port.BeginDrain();
    std::vector<std::uint8_t> result;
    result.reserve(nCount);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // When the time runs out, the result holds fewer than nCount bytes; a limit of zero takes
    // none, even if some wait.
    while (result.size() < nCount && std::chrono::steady_clock::now() < deadline) {
        if (TakeReceived(port, nCount - result.size(), &result) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return result;
}

bool WaitForQueued(ISerialPort& port, std::size_t nCount, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The count is looked at before the clock, so bytes already queued give true even with a limit
    // of zero.
    while (port.GetQueuedCount() < nCount) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
