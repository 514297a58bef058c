/*
 * Checks the text CCaptureReport produces for other programs: escaped JSON strings, and a note
 * written to two streams. UtcText is checked beside it for its time format. Temporary files stand
 * in for the output streams and are read back afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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
    // 5 ms after midnight shows that the fields are padded with zeros, here to .005.
    EXPECT_EQ(UtcText(day + 5ms), "2026-12-16T00:00:00.005Z");
}

// A note does not end the run: a line on standard error, and an event for a program that
// reads the JSON lines.
TEST(CaptureReportTest, ANoteGoesToStandardErrorAndIsAnEvent) {
    std::FILE* pOut = std::tmpfile();
    std::FILE* pErr = std::tmpfile();
    ASSERT_TRUE(pOut != nullptr && pErr != nullptr);
    CCaptureReport report(pOut, pErr, true, false);
    report.Note("COM5: the line could not be set");
    // Rewinds first, as the position is at the end after writing. It also closes the file, so it
    // can be called once per file and only when the report has finished writing.
    const auto Text = [](std::FILE* pFile) {
        std::rewind(pFile);
        std::string strText;
        for (int c = std::fgetc(pFile); c != EOF; c = std::fgetc(pFile)) {
            strText += static_cast<char>(c);
        }
        std::fclose(pFile);
        return strText;
    };
    EXPECT_EQ(Text(pErr), "moravik-capture: COM5: the line could not be set\n");
    const std::string strEvent = Text(pOut);
    EXPECT_NE(strEvent.find("\"event\":\"note\""), std::string::npos) << strEvent;
    EXPECT_NE(strEvent.find("\"message\":\"COM5: the line could not be set\""), std::string::npos)
        << strEvent;
}

}  // namespace
