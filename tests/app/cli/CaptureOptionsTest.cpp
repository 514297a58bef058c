/*
 * Feeds argument lists to ParseCaptureOptions and compares the fields or the error line that come
 * back, then searches the text of CaptureHelp for what it must mention. An outcome is tested for
 * truth first: a true one is dereferenced for its CaptureOptions, a false one gives its reason
 * through Line(). The tests share no state, so their order does not matter. A changed default, a
 * renamed option or a reworded exit status in the help has to be changed here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/CaptureOptions.h"

namespace {

// Every option in both spellings, and what a script gets when it leaves them out.
TEST(CaptureOptionsTest, OptionsAndTheirDefaults) {
    const OutcomeOf<CaptureOptions> defaults = ParseCaptureOptions({});
    // ASSERT rather than EXPECT, as the dereference below needs an outcome that holds options; on
    // failure the parser's own line is printed.
    ASSERT_TRUE(defaults) << defaults.Line();
    CaptureOptions options = *defaults;
    EXPECT_EQ(options.nCount, 1);
    EXPECT_EQ(options.dInterval, 0);
    EXPECT_FALSE(options.dDuration);
    EXPECT_TRUE(options.bReconnect);
    EXPECT_TRUE(options.strFolder.empty());
    EXPECT_EQ(options.nameTemplate.GetText(), "Moravik_{n}.jpg");

    // Mixes a value in the next argument (--port COM5) with one after an equals sign
    // (--rate=921600), and puts flags without a value between them, so a flag that swallowed its
    // neighbour would show.
    const OutcomeOf<CaptureOptions> given = ParseCaptureOptions(
        {"--port", "COM5", "--rate=921600", "--count", "0", "--interval=0.5", "--duration", "3600",
         "--folder", "/srv/plants", "--timeout=30", "--no-reconnect", "--json", "--quiet", "--name",
         "plant-{date}-{time}-{n:4}.jpg"});
    ASSERT_TRUE(given) << given.Line();
    options = *given;
    EXPECT_EQ(options.nameTemplate.GetText(), "plant-{date}-{time}-{n:4}.jpg");
    EXPECT_EQ(options.strPort, "COM5");
    EXPECT_EQ(options.nRate, 921600u);
    // Zero is a count the parser accepts, while -1 is refused in the test below; a stream without
    // --count gets the same 0.
    EXPECT_EQ(options.nCount, 0);
    EXPECT_EQ(options.dInterval, 0.5);
    EXPECT_EQ(options.dDuration, 3600.0);
    EXPECT_EQ(options.strFolder, "/srv/plants");
    EXPECT_EQ(options.dTimeout, 30.0);
    EXPECT_FALSE(options.bReconnect);
    EXPECT_TRUE(options.bJson && options.bQuiet);
}

// A script's mistake is one line that names the option, never a run that does something else.
TEST(CaptureOptionsTest, MistakesAreOneLineThatNamesTheOption) {
    // The option at fault has to come first in its row, because the loop looks for that word in
    // the error. So --max-viewers 0 stands before a valid --serve 8080, which is there so that the
    // zero is the only mistake.
    const std::vector<std::vector<std::string>> cases = {
        {"--no-reconect"},
        {"--count", "-1"},
        {"--count", "3x"},
        {"--interval", "fast"},
        {"--interval", "-1"},
        {"--duration", "1e9"},
        {"--timeout", "0"},
        {"--rate", "0"},
        {"--rate", "9600baud"},
        {"--folder", ""},
        {"--port"},
        {"--json=yes"},
        {"--name", ""},
        {"--name", "../{n}"},
        {"--name", "{N}"},
        {"--name=a\nb{n}"},
        {"--name"},
        // A film of the one picture --count takes by default, or asks for.
        {"--record", "film.avi"},
        {"--record=film.avi", "--count", "1", "--duration", "60"},
        {"--serve", "70000"},
        {"--serve", "::1:8080"},
        {"--serve"},
        {"--max-viewers", "0", "--serve", "8080"},
        {"--allow-origin", "", "--serve", "8080"},
        // What sets the stream needs the stream.
        {"--new-token"},
        {"--allow-origin=*"},
        {"--max-viewers", "4"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const OutcomeOf<CaptureOptions> parsed = ParseCaptureOptions(args);
        EXPECT_FALSE(parsed);
        const std::string& strError = parsed.Line();
        // Cuts the argument at the equals sign: --record=film.avi is looked for as --record.
        // Without one, find gives npos and substr keeps the whole word.
        EXPECT_NE(strError.find(args.front().substr(0, args.front().find('='))), std::string::npos)
            << strError;
        // Matters most for the --name value with a line break in it: quoted raw in the error, it
        // would split the line.
        EXPECT_EQ(strError.find('\n'), std::string::npos);
    }
}

// A stream runs until stopped and fills no disk unless told to: a --count, --duration, --folder,
// --name or --record given says otherwise.
TEST(CaptureOptionsTest, ServingRunsUntilStoppedAndSavesOnlyWhenAsked) {
    struct Case {
        std::vector<std::string> args;
        std::int64_t nCount;
        bool bSave;
    };
    // With --serve, --count 5 sets the number but leaves bSave false; a folder, a name or a film
    // turns saving on and leaves the count at 0. The last row has no --serve and saves its 3
    // pictures.
    const std::vector<Case> cases = {
        {{"--serve", "8080"}, 0, false},
        {{"--serve=0.0.0.0:8081", "--count", "5"}, 5, false},
        {{"--serve", "8080", "--folder", "pictures"}, 0, true},
        {{"--serve", "8080", "--name", "cam-{n}.jpg"}, 0, true},
        {{"--serve", "8080", "--record", "film.avi", "--duration", "60"}, 0, true},
        {{"--count", "3"}, 3, true},
    };
    for (const Case& c : cases) {
        // Four rows start with the bare word --serve, so the last argument is added to tell them
        // apart in a failure.
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const OutcomeOf<CaptureOptions> parsed = ParseCaptureOptions(c.args);
        ASSERT_TRUE(parsed) << parsed.Line();
        EXPECT_EQ(parsed->nCount, c.nCount);
        EXPECT_EQ(parsed->bSave, c.bSave);
    }
    // The brackets separate an IPv6 address from its port: [::1]:9000 gives ::1 and 9000, whereas
    // ::1:8080 is among the mistakes above.
    const OutcomeOf<CaptureOptions> shared = ParseCaptureOptions(
        {"--serve", "[::1]:9000", "--new-token", "--allow-origin", "*", "--max-viewers", "4"});
    ASSERT_TRUE(shared) << shared.Line();
    ASSERT_TRUE(shared->serve);
    EXPECT_EQ(shared->serve->strAddress, "::1");
    EXPECT_EQ(shared->serve->nPort, 9000);
    EXPECT_TRUE(shared->bNewToken);
    EXPECT_EQ(shared->strAllowOrigin, "*");
    EXPECT_EQ(shared->nMaxViewers, 4);
}

TEST(CaptureOptionsTest, HelpDocumentsTheNameAndItsFields) {
    const std::string strHelp = CaptureHelp();
    for (const char* szField : {"--name", "{n}", "{n:W}", "{date}", "{time}"}) {
        EXPECT_NE(strHelp.find(szField), std::string::npos) << szField;
    }
}

TEST(CaptureOptionsTest, HelpDocumentsEveryExitStatus) {
    const std::string strHelp = CaptureHelp();
    // The digits come with the start of their wording, since a lone digit could match anywhere in
    // the help.
    for (const char* szStatus : {"0 every", "2 the", "3 the", "4 the", "5 fewer", "6 an", "130"}) {
        EXPECT_NE(strHelp.find(szStatus), std::string::npos) << szStatus;
    }
}

}  // namespace
