/*
 * Checks how file name templates are parsed, turned into names and matched against names already
 * in a folder. Parse makes a template from text or yields a one-line error; Format then fills in a
 * number and a time, and NumberIn goes the other way, from a name to its number or to no value.
 * The tests are mostly tables of cases run in a loop, with the template traced so a failure shows
 * its row. The accepted and refused templates are chosen in close pairs, so a changed rule should
 * shift a row on one side or the other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/FileNameTemplate.h"

namespace {

namespace fs = std::filesystem;

// std::tm counts years from 1900 and months from 0, so 2026, 3, 5 is stored as 126, 2, 5. The
// weekday, day of the year and daylight saving fields stay zero, so a case must not depend on
// them.
std::tm LocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    std::tm time{};
    time.tm_year = nYear - 1900;
    time.tm_mon = nMonth - 1;
    time.tm_mday = nDay;
    time.tm_hour = nHour;
    time.tm_min = nMinute;
    time.tm_sec = nSecond;
    return time;
}

// A name as it lies in a folder: made from UTF-8, so the test reads the same on Windows, where
// the store compares names in UTF-16.
fs::path NameInFolder(const std::string& strName) {
    // A path built from char8_t text is read as UTF-8 on each platform, while a plain std::string
    // would go through the code page on Windows and could turn the two bytes of \xc3\xa4 into
    // other characters.
    return fs::path(std::u8string(strName.begin(), strName.end()));
}

// For templates that have to be valid. A refusal is recorded with its error line and the default
// template stands in, so the outcome is not dereferenced without a value and the remaining rows
// still run. ASSERT_TRUE cannot be used here, because it needs a function returning void.
CFileNameTemplate Parsed(const std::string& strText) {
    const OutcomeOf<CFileNameTemplate> nameTemplate = CFileNameTemplate::Parse(strText);
    EXPECT_TRUE(nameTemplate) << strText << ": " << nameTemplate.Line();
    return nameTemplate ? *nameTemplate : CFileNameTemplate();
}

// Each name as Format writes it, and NumberIn reading its number back from it, so a later run
// in the same folder counts on from it.
TEST(FileNameTemplateTest, FormatsNamesAndReadsTheirNumbersBack) {
    struct Case {
        std::string strTemplate;
        std::int32_t nNumber;
        std::tm time;
        std::string strName;
    };
    // Month, day, hour, minute and second are all single digits, so a missing leading zero shows
    // up in the name.
    const std::tm morning = LocalTime(2026, 3, 5, 9, 4, 2);
    const std::tm lastSecond = LocalTime(1999, 12, 31, 23, 59, 59);
    // The width in {n:4} is a minimum: 7 becomes 0007, but 12345 keeps all its digits. In
    // 122026-03-05 the number touches the date, so reading back 12 depends on the date's fixed
    // length and not on where the digits stop. Without {n}, 0 adds nothing and 1 adds -1 before
    // the last dot, giving archive.tar-1.gz; the leading dot of .hidden starts no extension.
    const std::vector<Case> cases = {
        {"Moravik_{n}.jpg", 0, morning, "Moravik_0.jpg"},
        {"Moravik_{n}.jpg", 2147483647, morning, "Moravik_2147483647.jpg"},
        {"plant-{date}-{time}-{n}.jpg", 7, morning, "plant-2026-03-05-09-04-02-7.jpg"},
        {"plant-{date}-{time}-{n}.jpg", 7, lastSecond, "plant-1999-12-31-23-59-59-7.jpg"},
        {"{n:4}.jpg", 7, morning, "0007.jpg"},
        {"{n:4}.jpg", 0, morning, "0000.jpg"},
        {"{n:4}.jpg", 12345, morning, "12345.jpg"},
        {"{n:10}", 42, morning, "0000000042"},
        {"{n}{date}", 12, morning, "122026-03-05"},
        {"{time}{n:2}_{date}.JPG", 3, morning, "09-04-0203_2026-03-05.JPG"},
        {"pflanze-\xc3\xa4-{n}.jpg", 3, morning, "pflanze-\xc3\xa4-3.jpg"},
        // Without {n}, a number only for a name that is taken, before the extension.
        {"{date}_{time}.jpg", 0, morning, "2026-03-05_09-04-02.jpg"},
        {"{date}_{time}.jpg", 1, morning, "2026-03-05_09-04-02-1.jpg"},
        {"{date}_{time}.jpg", 12, morning, "2026-03-05_09-04-02-12.jpg"},
        {"photo.{date}.jpg", 2, morning, "photo.2026-03-05-2.jpg"},
        {"archive.tar.gz", 1, morning, "archive.tar-1.gz"},
        {"snap-{time}", 3, morning, "snap-09-04-02-3"},
        {"still", 0, morning, "still"},
        {".hidden", 1, morning, ".hidden-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strTemplate + " " + std::to_string(c.nNumber));
        const CFileNameTemplate nameTemplate = Parsed(c.strTemplate);
        EXPECT_EQ(nameTemplate.GetText(), c.strTemplate);
        EXPECT_EQ(nameTemplate.Format(c.nNumber, c.time), c.strName);
        // An empty optional equals no number, so an unrecognised name fails here even where 0 is
        // expected.
        EXPECT_EQ(nameTemplate.NumberIn(NameInFolder(c.strName)), c.nNumber);
    }
}

TEST(FileNameTemplateTest, TheDefaultIsTheViewersName) {
    const CFileNameTemplate nameTemplate;
    EXPECT_EQ(nameTemplate.GetText(), "Moravik_{n}.jpg");
    EXPECT_TRUE(nameTemplate.HasNumber());
    EXPECT_FALSE(nameTemplate.UsesTime());
    // The zeroed time has day 0, which is no real date; that does not matter because this template
    // has no time field.
    EXPECT_EQ(nameTemplate.Format(31, std::tm{}), "Moravik_31.jpg");
    EXPECT_FALSE(Parsed("{date}.jpg").HasNumber());
    EXPECT_TRUE(Parsed("{date}.jpg").UsesTime());
    EXPECT_TRUE(Parsed("x{time}{n:3}").UsesTime());
}

// Only a name the template itself would write carries a number; anything else in the folder,
// however close, is passed over.
TEST(FileNameTemplateTest, RecognisesOnlyItsOwnNames) {
    struct Case {
        std::string strTemplate;
        std::string strName;
        // No value means the name is not the template's own. 0 could not stand for that, since
        // still.jpg is recognised with number 0.
        std::optional<std::int32_t> nNumber;
    };
    const std::string strStamp = "plant-2025-12-31-23-59-59-";
    // A name must be exactly what Format would give for its number: 041 is refused because {n}
    // writes 41, and 00007 because {n:4} writes 0007, while 10000 needs its fifth digit.
    // 2147483648 is one above the largest 32-bit number. A suffix of -0 is refused, as 0 is
    // written without one. Dates count by their shape, since NumberIn is given no time.
    const std::vector<Case> cases = {
        {"plant-{date}-{time}-{n}.jpg", "plant-2024-01-01-00-00-00-41.jpg", 41},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "041.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", strStamp + ".jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "-4.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "+4.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "4.jpeg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "4.jpg.part", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "2147483647.jpg", 2147483647},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "2147483648.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", strStamp + "99999999999.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", "plant-2025-12-31-23-59-5-4.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", "plant-2025-12-31_23-59-59-4.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", "plant-2025-1x-31-23-59-59-4.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", "Plant-2025-12-31-23-59-59-4.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", "plant-4.jpg", std::nullopt},
        {"plant-{date}-{time}-{n}.jpg", "Moravik_4.jpg", std::nullopt},
        {"Moravik_{n}.jpg", "Moravik_007.jpg", std::nullopt},
        {"Moravik_{n}.jpg", "Moravik_.jpg", std::nullopt},
        {"{n:4}.jpg", "007.jpg", std::nullopt},
        {"{n:4}.jpg", "00007.jpg", std::nullopt},
        {"{n:4}.jpg", "10000.jpg", 10000},
        {"{n}", "x", std::nullopt},
        {"{date}_{time}.jpg", "2026-03-05_09-04-02-0.jpg", std::nullopt},
        {"{date}_{time}.jpg", "2026-03-05_09-04-02-01.jpg", std::nullopt},
        {"{date}_{time}.jpg", "2026-03-05_09-04-02-.jpg", std::nullopt},
        {"{date}_{time}.jpg", "2026-03-05_09-04-02--1.jpg", std::nullopt},
        {"{date}_{time}.jpg", "2026-03-05_09-04-02.jpg-1", std::nullopt},
        {"still.jpg", "still.jpg", 0},
        {"still.jpg", "still-9.jpg", 9},
        {"still.jpg", "stilll.jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strTemplate + " " + c.strName);
        EXPECT_EQ(Parsed(c.strTemplate).NumberIn(NameInFolder(c.strName)), c.nNumber);
    }
}

// A template that is not one plain name in the folder is refused with one line that points at
// what is wrong, so no picture can land anywhere else, on Linux or on Windows.
TEST(FileNameTemplateTest, RefusesWhatIsNotAPlainFileName) {
    struct Case {
        std::string strTemplate;
        std::string strSays;  // part of the line
    };
    // The length 13 keeps the text after the embedded zero; without it the string would end at
    // plant, a valid name. COM{n}.jpg is refused because number 1 would give COM1.jpg. Width 11 is
    // refused where the first test accepts 10, and 04 is refused for its leading zero.
    const std::vector<Case> cases = {
        {"", "empty"},
        {"../plant-{n}.jpg", "/"},
        {"plants/{n}.jpg", "/"},
        {"/tmp/{n}.jpg", "/"},
        {"plants\\{n}.jpg", "\\"},
        {"..", ".."},
        {"..{n}", ".."},
        {"a..{n}.jpg", ".."},
        {".", "dot"},
        {"plant-{n}.", "dot"},
        {"plant-{n} ", "space"},
        {"C:{n}.jpg", ":"},
        {"plant*{n}.jpg", "*"},
        {"plant?{n}.jpg", "?"},
        {"plant\"{n}.jpg", "\""},
        {"plant<{n}.jpg", "<"},
        {"plant>{n}.jpg", ">"},
        {"plant|{n}.jpg", "|"},
        {"plant\t{n}.jpg", "control character"},
        {"plant\n{n}.jpg", "control character"},
        {std::string("plant\0{n}.jpg", 13), "control character"},
        {"plant-\xff-{n}.jpg", "UTF-8"},
        {"plant-\xc3-{n}.jpg", "UTF-8"},
        {"NUL", "device"},
        {"con.jpg", "device"},
        {"Aux.{n}.jpg", "device"},
        {"COM{n}.jpg", "device"},
        {"lpt{n:1}", "device"},
        {"{foo}.jpg", "{foo}"},
        {"{N}.jpg", "{N}"},
        {"{ n }.jpg", "{ n }"},
        {"{}.jpg", "{}"},
        {"{date:4}.jpg", "{date:4}"},
        {"{n:0}.jpg", "{n:0}"},
        {"{n:11}.jpg", "{n:11}"},
        {"{n:04}.jpg", "{n:04}"},
        {"{n:}.jpg", "{n:}"},
        {"{n:x}.jpg", "{n:x}"},
        {"plant-{n.jpg", "{"},
        {"plant-{n", "{"},
        {"plant-n}.jpg", "}"},
        {"{{n}}.jpg", "{"},
        {"{n}-{n}.jpg", "{n}"},
        {"{n}-{n:3}.jpg", "{n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strTemplate);
        const OutcomeOf<CFileNameTemplate> parsed = CFileNameTemplate::Parse(c.strTemplate);
        EXPECT_FALSE(parsed);
        const std::string& strError = parsed.Line();
        // Only a fragment is compared, so the message can be reworded as long as it still names
        // the culprit.
        EXPECT_NE(strError.find(c.strSays), std::string::npos) << strError;
        // This also covers the template with a newline in it, which the message must not repeat
        // raw.
        EXPECT_EQ(strError.find('\n'), std::string::npos) << strError;
    }
}

// Names that only look like what Windows refuses are names like any other.
TEST(FileNameTemplateTest, AcceptsNamesCloseToTheRefusedOnes) {
    // A device name counts only as the whole part before the first dot, so con-{n} passes.
    // COM{n:2} passes because 1 becomes COM01, and no number leaves a single digit after COM.
    for (const std::string strTemplate :
         {"CONSOLE.jpg", "con-{n}.jpg", "COM{n:2}.jpg", "com10.jpg", "x.{n}.y", ".{n}", "a b{n}",
          "plant-{date}.jpg", "{n}", "#1 ~ plant (north) [{n}] 100%.jpg"}) {
        SCOPED_TRACE(strTemplate);
        const OutcomeOf<CFileNameTemplate> parsed = CFileNameTemplate::Parse(strTemplate);
        EXPECT_TRUE(parsed) << parsed.Line();
    }
}

}  // namespace
