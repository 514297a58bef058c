#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "capture/StallRule.h"

namespace {

using namespace std::chrono_literals;
using Clock = CStallRule::Clock;
using std::chrono::milliseconds;

// Feeds answers that take the given times, one request each, and gives the answer limit.
milliseconds AfterAnswers(CStallRule& rule, Clock::time_point& now,
                          const std::vector<milliseconds>& answers) {
    for (const milliseconds answer : answers) {
        rule.Requested(now);
        now += answer;
        rule.Received(now, false);
        now += 50ms;
    }
    return rule.AnswerLimit();
}

TEST(StallRuleTest, TheAnswerLimitFollowsTheCamerasPace) {
    const struct {
        const char* pszCamera;
        std::vector<milliseconds> answers;
        milliseconds limit;
    } cases[] = {
        {"nothing seen yet", {}, CStallRule::CEILING},
        {"two answers are not enough", {100ms, 100ms}, CStallRule::CEILING},
        {"steady, 150 ms", {150ms, 150ms, 150ms, 150ms}, 450ms},
        {"fast: the floor", {20ms, 30ms, 20ms}, CStallRule::FLOOR},
        {"jittery, 0.2 to 1 s: the ceiling", {200ms, 1000ms, 400ms, 700ms}, CStallRule::CEILING},
        {"jittery, 100 to 400 ms", {100ms, 400ms, 250ms}, 1200ms},
        {"slows down", {100ms, 100ms, 100ms, 500ms}, 1500ms},
        {"slow, 1.2 s per capture", {1200ms, 1200ms, 1200ms}, CStallRule::CEILING},
    };
    for (const auto& c : cases) {
        CStallRule rule;
        Clock::time_point now = Clock::now();
        EXPECT_EQ(AfterAnswers(rule, now, c.answers), c.limit) << c.pszCamera;
    }
}

// An answer to a request asked again is timed from the last request: a lost request teaches
// nothing wrong. The second such answer in a row is timed from the first: a camera that has become
// slower than the limit teaches its real pace.
TEST(StallRuleTest, AnswersToRequestsAskedAgainAreTimedByWhatIsLikelier) {
    CStallRule rule;
    Clock::time_point now = Clock::now();
    ASSERT_EQ(AfterAnswers(rule, now, {100ms, 100ms, 100ms}), CStallRule::FLOOR);
    const auto AskTwiceAnsweredAfter = [&](milliseconds answer) {
        rule.Requested(now);
        rule.Requested(now + 300ms);  // the stall timer asked again
        rule.Received(now + answer, false);
        now += answer + 50ms;
    };
    AskTwiceAnsweredAfter(450ms);  // the first was lost: 150 ms from the second
    EXPECT_EQ(rule.AnswerLimit(), 450ms);
    EXPECT_EQ(AfterAnswers(rule, now, {100ms}), 450ms);
    AskTwiceAnsweredAfter(450ms);  // one lost request again, not two in a row
    EXPECT_EQ(rule.AnswerLimit(), 450ms);
    EXPECT_EQ(AfterAnswers(rule, now, {100ms}), 450ms);

    AskTwiceAnsweredAfter(600ms);  // the camera slowed down: first 300 ms from the second
    EXPECT_EQ(rule.AnswerLimit(), 900ms);
    AskTwiceAnsweredAfter(600ms);  // then 600 ms from the first
    EXPECT_EQ(rule.AnswerLimit(), 1800ms);
}

// Only the last answers count, and only answers: bytes of an image under way are none.
TEST(StallRuleTest, OnlyTheLastAnswersCount) {
    CStallRule rule;
    Clock::time_point now = Clock::now();
    ASSERT_EQ(AfterAnswers(rule, now, {600ms, 20ms, 20ms}), 1800ms);
    rule.Received(now += 1500ms, true);  // more of an image: no request was waiting
    EXPECT_EQ(rule.AnswerLimit(), 1800ms);
    std::vector<milliseconds> fast(CStallRule::REMEMBERED, 20ms);
    EXPECT_EQ(AfterAnswers(rule, now, fast), CStallRule::FLOOR) << "the slow one is forgotten";
    rule.Reset();
    EXPECT_EQ(rule.AnswerLimit(), CStallRule::CEILING);
}

// Images whose drains come after the given silences, each image whole; gives the limit inside
// an image.
milliseconds AfterImages(CStallRule& rule, Clock::time_point& now,
                         const std::vector<std::vector<milliseconds>>& images) {
    for (const std::vector<milliseconds>& gaps : images) {
        rule.Received(now, false);  // the drain that brings the FF D8
        rule.ImageStarted();
        for (const milliseconds gap : gaps) {
            rule.Received(now += gap, true);
        }
        rule.ImageEnded();
        now += 300ms;
    }
    return rule.ImageGapLimit();
}

TEST(StallRuleTest, TheLimitInsideAnImageFollowsTheLinksPauses) {
    const std::vector<milliseconds> ticks(8, 100ms);  // a steady line, drained once a tick
    std::vector<milliseconds> paused = ticks;
    paused[3] = 450ms;  // a radio link that stopped for a moment
    const struct {
        const char* pszLink;
        std::vector<std::vector<milliseconds>> images;
        milliseconds limit;
    } cases[] = {
        {"nothing seen yet", {}, CStallRule::CEILING},
        {"two images are not enough", {ticks, ticks}, CStallRule::CEILING},
        {"steady: the floor", {ticks, ticks, ticks}, CStallRule::FLOOR},
        {"one image in one drain: the floor", {{}, {}, {}}, CStallRule::FLOOR},
        {"a link that pauses mid-image", {ticks, paused, ticks}, 1350ms},
        {"pausing longer than the ceiling allows", {ticks, {800ms}, ticks}, CStallRule::CEILING},
    };
    for (const auto& c : cases) {
        CStallRule rule;
        Clock::time_point now = Clock::now();
        EXPECT_EQ(AfterImages(rule, now, c.images), c.limit) << c.pszLink;
    }
}

// The silence after a lost end, up to the next image's FF D8, is no pause of a link: it teaches
// nothing, and neither does an image that never completed. Only the last images count.
TEST(StallRuleTest, OnlyTheSilencesOfTheLastImagesArrivedWholeCount) {
    CStallRule rule;
    Clock::time_point now = Clock::now();
    const std::vector<milliseconds> ticks(8, 100ms);
    ASSERT_EQ(AfterImages(rule, now, {ticks, ticks, ticks}), CStallRule::FLOOR);
    rule.Received(now, false);
    rule.ImageStarted();
    rule.Received(now += 100ms, true);   // its end is lost, the line goes quiet
    rule.Received(now += 1900ms, true);  // the next answer: its FF D8 starts an image afresh
    rule.ImageStarted();
    rule.Received(now += 100ms, true);
    rule.ImageEnded();
    EXPECT_EQ(rule.ImageGapLimit(), CStallRule::FLOOR);

    rule.Received(now, false);
    rule.ImageStarted();
    rule.Received(now += 600ms, true);
    rule.ImageEnded();
    EXPECT_EQ(rule.ImageGapLimit(), 1800ms);
    const std::vector<std::vector<milliseconds>> steady(CStallRule::REMEMBERED, ticks);
    EXPECT_EQ(AfterImages(rule, now, steady), CStallRule::FLOOR) << "the pause is forgotten";
    rule.Reset();
    EXPECT_EQ(rule.ImageGapLimit(), CStallRule::CEILING);
}

}  // namespace
