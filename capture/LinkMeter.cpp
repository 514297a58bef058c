/*
 * Keeps time-stamped byte and image counts in a queue and turns the recent ones into rates. Old
 * pieces are dropped from the front as new ones arrive, which relies on times that never go back.
 */
#include "capture/LinkMeter.h"

#include <algorithm>

void CLinkMeter::Start(Clock::time_point now) {
    m_pieces.clear();
    m_start = now;
}

void CLinkMeter::AddBytes(std::size_t nCount, Clock::time_point now) {
    Forget(now);
    m_pieces.push_back({now, nCount, 0});
}

void CLinkMeter::AddImage(Clock::time_point now) {
    Forget(now);
    m_pieces.push_back({now, 0, 1});
}

LinkRates CLinkMeter::Rates(Clock::time_point now) const {
    std::size_t nBytes = 0;
    int nImages = 0;
    for (const Piece& piece : m_pieces) {
        // Pieces may have aged since the last Add, and this const method cannot drop them.
        if (now - piece.when < WINDOW) {
            nBytes += piece.nBytes;
            nImages += piece.nImages;
        }
    }
    // One image 0.2 s after Start reads as 1 a second, not 5; after 10 s the divisor stays 3.
    const auto span = std::clamp<Clock::duration>(now - m_start, std::chrono::seconds(1), WINDOW);
    const double dSeconds = std::chrono::duration<double>(span).count();
    return {nImages / dSeconds, static_cast<double>(nBytes) / dSeconds};
}

void CLinkMeter::Forget(Clock::time_point now) {
    while (!m_pieces.empty() && now - m_pieces.front().when >= WINDOW) {
        m_pieces.pop_front();
    }
}
