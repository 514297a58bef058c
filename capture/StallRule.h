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
// Inside an image the same is done with its silences: a silence between two drains of one image
// that is MULTIPLE times longer than the longest in any of the last REMEMBERED images whole means
// its end was lost (ImageGapLimit). The silences are seen by the window, so those of a steady
// line are the window's own batching, a CDrainRule::TICK; a link that pauses mid-image teaches a
// longer limit, and a pause past the limit costs only a request asked again, as the open image
// still completes when its bytes come.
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
    // Bytes were taken now; bInImage: an image was under way before them.
    void Received(Clock::time_point now, bool bInImage);
    // An image began (an FF D8): the silence before it belongs to no image.
    void ImageStarted() { m_imageGap = {}; }
    // The image that began last arrived whole: its longest silence counts.
    void ImageEnded();

    // The silence after a request that means it was lost.
    std::chrono::milliseconds AnswerLimit() const;
    // The silence inside an image that means its end was lost.
    std::chrono::milliseconds ImageGapLimit() const;

private:
    std::deque<Clock::duration> m_answers;
    std::deque<Clock::duration> m_imageGaps;  // the longest of each image, the last ones
    Clock::duration m_imageGap{};             // the longest so far in the image under way
    std::optional<Clock::time_point> m_lastReceived;
    std::optional<Clock::time_point> m_requested;  // the first unanswered request
    Clock::time_point m_lastRequest;
    bool m_bAskedAgain = false;        // the unanswered request was asked again
    bool m_bLastWasAmbiguous = false;  // the answer before was to a request asked again
};
