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
        rule.Received(now);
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
        rule.Received(now + answer);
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
    rule.Received(now += 1500ms);  // more of an image: no request was waiting
    EXPECT_EQ(rule.AnswerLimit(), 1800ms);
    std::vector<milliseconds> fast(CStallRule::REMEMBERED, 20ms);
    EXPECT_EQ(AfterAnswers(rule, now, fast), CStallRule::FLOOR) << "the slow one is forgotten";
    rule.Reset();
    EXPECT_EQ(rule.AnswerLimit(), CStallRule::CEILING);
}

}  // namespace
