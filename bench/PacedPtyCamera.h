// A camera played by the benchmark itself on a pseudo-terminal, so that the moment its last
// byte is written and the moment the next request arrives are seen on one clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/linux/PtyLine.h"

// Answers every CMD_CAPTURE with the image, paced at nBaud (8N1) in chunks of about two
// milliseconds of line time. For each request that follows an image it records the time from
// the write of that image's last byte to the request's arrival: the viewer has then drawn the
// image, closed its file and written the request. The terminal's slave side stays open here,
// so the master never sees a hang-up between the viewer's opens. Start, Stop and Intervals
// from one thread; the camera runs on its own.
class CPacedPtyCamera {
public:
    CPacedPtyCamera(std::vector<std::uint8_t> image, std::int64_t nBaud);
    ~CPacedPtyCamera();
    CPacedPtyCamera(const CPacedPtyCamera&) = delete;
    CPacedPtyCamera& operator=(const CPacedPtyCamera&) = delete;

    const std::string& SlavePath() const { return m_line.SlavePath(); }
    void Start();
    void Stop();
    std::vector<std::chrono::nanoseconds> Intervals();
    // The write times of the last byte of each image, in order.
    std::vector<std::chrono::steady_clock::time_point> LastBytes();

private:
    void Serve();
    void SendImage();

    std::vector<std::uint8_t> m_image;
    std::int64_t m_nBytesPerSecond;
    CPtyLine m_line{ESlave::Kept};
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    std::vector<std::chrono::nanoseconds> m_intervals;
    std::vector<std::chrono::steady_clock::time_point> m_lastBytes;
};
