#include "capture/StallRule.h"

#include <algorithm>

void CStallRule::Reset() {
    m_answers.clear();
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

void CStallRule::Received(Clock::time_point now) {
    if (!m_requested) {
        return;
    }
    const bool bFromFirst = !m_bAskedAgain || m_bLastWasAmbiguous;
    m_bLastWasAmbiguous = m_bAskedAgain;
    m_bAskedAgain = false;
    m_answers.push_back(now - (bFromFirst ? *m_requested : m_lastRequest));
    if (m_answers.size() > REMEMBERED) {
        m_answers.pop_front();
    }
    m_requested.reset();
}

std::chrono::milliseconds CStallRule::AnswerLimit() const {
    if (m_answers.size() < LEARNED_AFTER) {
        return CEILING;
    }
    const Clock::duration longest = *std::max_element(m_answers.begin(), m_answers.end());
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(longest * MULTIPLE);
    return std::clamp(limit, FLOOR, CEILING);
}
