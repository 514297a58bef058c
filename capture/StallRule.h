// How long video waits for an answer before it takes the request for lost, learned from the
// camera's own pace.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

// The limit is MULTIPLE times the longest answer among the camera's last REMEMBERED ones (from a
// request to the first bytes of its answer), so a camera that answers steadily, or varies within
// a factor of three, is never asked twice; never below FLOOR, which covers the window's own
// batching of received bytes (a tick each) and a busy machine; never above CEILING, the fixed
// interval the program used before, which is also the limit until LEARNED_AFTER answers are in.
//
// An answer to a request that was asked again is ambiguous: the first request was lost and this
// answers the last, or the camera has become slower than the limit and this answers the first.
// Lost requests are the common case, and seldom two in a row, so such an answer is timed from
// the last request; the second such answer in a row is timed from the first request, which
// teaches the rule a slower camera's pace. Window thread only; times are handed in.
class CStallRule {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds CEILING{2000};
    static constexpr std::chrono::milliseconds FLOOR{300};
    static constexpr int MULTIPLE = 3;
    static constexpr std::size_t LEARNED_AFTER = 3;
    static constexpr std::size_t REMEMBERED = 16;

    // A port was opened: another camera, perhaps, so nothing is known.
    void Reset();
    // A request went out now.
    void Requested(Clock::time_point now);
    // Bytes were taken now.
    void Received(Clock::time_point now);

    // The silence after a request that means it was lost.
    std::chrono::milliseconds AnswerLimit() const;

private:
    std::deque<Clock::duration> m_answers;
    std::optional<Clock::time_point> m_requested;  // the first unanswered request
    Clock::time_point m_lastRequest;
    bool m_bAskedAgain = false;        // the unanswered request was asked again
    bool m_bLastWasAmbiguous = false;  // the answer before was to a request asked again
};
