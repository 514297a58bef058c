// The camera's end of a pseudo-terminal: answers each capture request with one image, paced to
// a line rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tools/camsim/ImageSource.h"
#include "tools/camsim/LineFaults.h"
#include "tools/camsim/LinePacer.h"
#include "tools/camsim/NoiseSource.h"
#include "tools/camsim/PtyPair.h"

struct ServeSettings {
    std::int64_t nCount = 0;  // images to send before Serve returns; 0 runs until stopped
    std::int32_t nNoise = 0;  // noise bytes sent before each image
    bool bFlood = false;      // images back to back while the viewer is there; requests ignored
    bool bNoAnswer = false;   // requests are read and never answered
    // Serve returns this long after the first request this camera was sent, for the caller to
    // hang up; nothing: never.
    std::optional<std::chrono::milliseconds> hangUpAfter;
    // Each answer starts this long after its request (or after the image before it, when
    // requests wait), plus a random part up to jitter: a camera that takes time to capture.
    std::chrono::milliseconds latency{0};
    std::chrono::milliseconds jitter{0};
};

// Why Serve returned.
enum class EServeEnd { Done, Stopped, HangUp };

// Keeps only the master side open: with no one else holding the terminal, the master reports a
// hang-up, which is how camsim sees the viewer close the port. Main thread only; Serve waits
// with the mask of CStopSignal, which must be installed first.
class CPtyCamera {
public:
    // Opens the pair (see CPtyPair). Throws std::system_error.
    CPtyCamera();
    CPtyCamera(const CPtyCamera&) = delete;
    CPtyCamera& operator=(const CPtyCamera&) = delete;

    // The terminal the viewer opens, "/dev/pts/3".
    const std::string& SlavePath() const { return m_pty.SlavePath(); }

    // Answers requests until settings.nCount images have gone out and been read, or a stop
    // signal arrives; faults decide what the line loses. pLog receives a line per image, per
    // ignored request and per open or close of the viewer; null keeps quiet. Returns HangUp when
    // settings.hangUpAfter has passed: destroying the camera then hangs the terminal up. Throws
    // std::system_error on a failure of the terminal.
    EServeEnd Serve(CImageSource& source, CNoiseSource& noise, CLineFaults& faults,
                    const CLinePacer& pacer, const ServeSettings& settings, std::ostream* pLog);

private:
    struct Transmission {
        std::vector<std::uint8_t> bytes;  // noise, then the image, less what the line lost
        std::size_t nSent = 0;
        std::size_t nImageBytes = 0;  // as the source gave it
        std::size_t nNoiseBytes = 0;
        bool bEndMarkerCut = false;
        std::size_t nDropped = 0;
        std::string strLabel;
        std::chrono::steady_clock::time_point start;
    };

    void StartImage(CImageSource& source, CNoiseSource& noise, CLineFaults& faults,
                    std::int32_t nNoise);
    // Whether a waiting request's answer may start now, counting its latency from now on.
    bool AnswerDue(const ServeSettings& settings);
    short WaitForPort(const CLinePacer& pacer);
    void ReadRequests(const CLineFaults& faults, bool bCount, bool bNoAnswer, std::ostream* pLog);
    void SendDue(const CLinePacer& pacer, std::ostream* pLog);
    void FinishImage(std::ostream* pLog);
    void OnViewerGone(std::ostream* pLog);
    void WaitUntilTaken();
    std::size_t BytesDue(const CLinePacer& pacer) const;

    CPtyPair m_pty;
    std::optional<Transmission> m_transmission;
    std::int64_t m_nPending = 0;   // requests not yet answered
    std::int64_t m_nRequests = 0;  // request bytes received, ignored ones included
    std::int64_t m_nImagesSent = 0;
    bool m_bViewerPresent = false;
    bool m_bRateLogged = false;  // since the viewer opened the port
    std::optional<std::chrono::steady_clock::time_point> m_firstRequest;
    std::optional<std::chrono::steady_clock::time_point> m_hangUpAt;  // while Serve runs
    // When the next answer starts, once a request waits (with --latency).
    std::optional<std::chrono::steady_clock::time_point> m_answerAt;
    std::minstd_rand m_jitter{1};
};
