/*
 * Requested and Received together time the answers, while Received and ImageEnded gather each
 * image's longest silence. Both go into short histories from which LearnedLimit works out the
 * limits anew at each call.
 */
#include "capture/StallRule.h"

#include <algorithm>

namespace {
// MULTIPLE times the longest of what was seen, within FLOOR and CEILING; CEILING until enough
// was seen.
template <typename Durations>
std::chrono::milliseconds LearnedLimit(const Durations& seen) {
    if (seen.size() < CStallRule::LEARNED_AFTER) {
        return CStallRule::CEILING;
    }
    // An answer of 250 ms at the longest gives 750 ms; 50 ms gives 150, raised to 300; 900 ms
    // gives 2700, cut to 2000.
    const auto longest = *std::max_element(seen.begin(), seen.end());
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(longest * CStallRule::MULTIPLE);
    return std::clamp(limit, CStallRule::FLOOR, CStallRule::CEILING);
}
}  // namespace

void CStallRule::Reset() {
    m_answers.clear();
    m_imageGaps.clear();
    m_imageGap = {};
    m_lastReceived.reset();
    m_requested.reset();
    m_bAskedAgain = false;
    m_bLastWasAmbiguous = false;
}

void CStallRule::Requested(Clock::time_point now) {
    if (m_requested) {
        m_bAskedAgain = true;
    } else {
        m_requested = now;
    }
    m_lastRequest = now;
}

void CStallRule::Received(Clock::time_point now, bool bInImage) {
    if (bInImage && m_lastReceived) {
        m_imageGap = std::max(m_imageGap, now - *m_lastReceived);
    }
    m_lastReceived = now;
    // Only the first bytes after a request time its answer; those that follow find no request
    // waiting.
    if (!m_requested) {
        return;
    }
    // Asked at 0 and 2000 ms, answered at 2100: this counts as 100 ms, or as 2100 if the answer
    // before was ambiguous too.
    const bool bFromFirst = !m_bAskedAgain || m_bLastWasAmbiguous;
    m_bLastWasAmbiguous = m_bAskedAgain;
    m_bAskedAgain = false;
    m_answers.push_back(now - (bFromFirst ? *m_requested : m_lastRequest));
    if (m_answers.size() > REMEMBERED) {
        m_answers.pop_front();
    }
    m_requested.reset();
}

void CStallRule::ImageEnded() {
    m_imageGaps.push_back(m_imageGap);
    if (m_imageGaps.size() > REMEMBERED) {
        m_imageGaps.pop_front();
    }
    m_imageGap = {};
}

std::chrono::milliseconds CStallRule::AnswerLimit() const {
    return LearnedLimit(m_answers);
}

std::chrono::milliseconds CStallRule::ImageGapLimit() const {
    return LearnedLimit(m_imageGaps);
}
