// A notification target that records every post, for the serial port's tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "serial/IPortNotify.h"

// Thread-safe: the reader posts, the test waits and looks.
class CRecordingNotify : public IPortNotify {
public:
    using Clock = std::chrono::steady_clock;

    void PostPortReceive(std::int32_t nPort) override;
    void PostPortOpened(std::int32_t nPort) override;

    // True once nCount openings were announced; false when the time ran out first.
    bool WaitForOpened(std::size_t nCount, std::chrono::milliseconds limit);

    // True once nCount posts came in all; false when the time ran out first.
    bool WaitForPosts(std::size_t nCount, std::chrono::milliseconds limit);
    // The port number of each post, in order.
    std::vector<std::int32_t> Ports();
    // When each post came, in order.
    std::vector<Clock::time_point> Times();
    std::size_t Count();

private:
    void Record(std::int32_t nPort);

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::int32_t> m_ports;
    std::vector<Clock::time_point> m_times;
    std::size_t m_nOpened = 0;
};
