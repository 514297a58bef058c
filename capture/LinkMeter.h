// What the link carries: images and bytes a second, over the last few seconds.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

struct LinkRates {
    double dImagesPerSecond = 0;
    double dBytesPerSecond = 0;
};

// Window thread only. Times are handed in, so the figures can be checked without waiting.
class CLinkMeter {
public:
    using Clock = std::chrono::steady_clock;
    // Long enough to smooth a camera that sends two or three images a second, short enough to
    // show a stop within a few seconds.
    static constexpr std::chrono::milliseconds WINDOW{3000};

    void AddBytes(std::size_t nCount, Clock::time_point now);
    void AddImage(Clock::time_point now);
    // Over the last WINDOW, or since Start when that is shorter (but at least a second, so the
    // first piece of an image does not read as a burst).
    LinkRates Rates(Clock::time_point now) const;
    // A new opening: nothing counted yet.
    void Start(Clock::time_point now);

private:
    struct Piece {
        Clock::time_point when;
        std::size_t nBytes;
        int nImages;
    };
    void Forget(Clock::time_point now);

    std::deque<Piece> m_pieces;
    Clock::time_point m_start;
};
