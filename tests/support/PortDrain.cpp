#include "support/PortDrain.h"

#include <thread>

#include "serial/ISerialPort.h"

std::vector<std::uint8_t> DrainPort(ISerialPort& port, std::size_t nCount,
                                    std::chrono::milliseconds limit) {
    port.BeginDrain();
    std::vector<std::uint8_t> result;
    result.reserve(nCount);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t b = 0;
    while (result.size() < nCount && std::chrono::steady_clock::now() < deadline) {
        if (port.ReadByte(&b) == 1) {
            result.push_back(b);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return result;
}

bool WaitForQueued(ISerialPort& port, std::size_t nCount, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (port.GetQueuedCount() < nCount) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
