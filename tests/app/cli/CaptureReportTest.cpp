#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/cli/CaptureReport.h"
#include "capture/UtcText.h"

namespace {

TEST(CaptureReportTest, JsonStringsAndTimesAreWhatAParserReads) {
    EXPECT_EQ(CCaptureReport::JsonString("C:\\pics\\\"a\"\n\x01 Bild.jpg"),
              "\"C:\\\\pics\\\\\\\"a\\\"\\u000a\\u0001 Bild.jpg\"");
    EXPECT_EQ(CCaptureReport::JsonString("Moravik_3.jpg"), "\"Moravik_3.jpg\"");
    using namespace std::chrono;
    const sys_days day = year{2026} / December / 16;
    EXPECT_EQ(UtcText(day + 12h + 34min + 56s + 789ms), "2026-12-16T12:34:56.789Z");
    EXPECT_EQ(UtcText(day + 5ms), "2026-12-16T00:00:00.005Z");
}

}  // namespace
