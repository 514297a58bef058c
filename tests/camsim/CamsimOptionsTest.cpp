/*
 * Checks how a command line becomes settings: argument lists go into CCamsimOptions::Parse, and
 * the tests look at the fields that come out or at the error text left when the list is refused.
 * Two tests spell out their expectations field by field, while two others walk tables, one of
 * accepted lists with a predicate for each, the other of refused lists with a piece of the
 * expected error. The two tables meet at the limits, so a changed range usually needs a row
 * altered in both. The last test reads the usage text alone. No state passes from one test to
 * another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/camsim/CamsimOptions.h"

namespace {

using Args = std::vector<std::string>;

// Pins what a caller gets when no option is given, so a changed default has to be changed here
// too.
TEST(CamsimOptionsTest, DefaultsWithNoArguments) {
    std::string strError;
    const auto settings = CCamsimOptions::Parse({}, &strError);
    // An assertion rather than an expectation, because the lines below dereference the result; a
    // refusal ends the test here and prints its cause.
    ASSERT_TRUE(settings) << strError;
    EXPECT_EQ(settings->nRate, 115200);
    // Zero can only mean that the option was absent, since an explicit "--chunk 0" is refused. The
    // same holds for nCount below.
    EXPECT_EQ(settings->nChunk, 0);
    EXPECT_EQ(settings->nWidth, 320);
    EXPECT_EQ(settings->nHeight, 240);
    EXPECT_EQ(settings->nCount, 0);
    EXPECT_EQ(settings->nNoise, 0);
    EXPECT_TRUE(settings->strImages.empty());
    // A link is wanted by default though no path is named: the flag and the empty path together
    // stand for that state, and --no-link clears the flag.
    EXPECT_TRUE(settings->bLink);
    EXPECT_TRUE(settings->strLink.empty());
    EXPECT_FALSE(settings->bQuiet);
    EXPECT_FALSE(settings->bHelp);
    EXPECT_EQ(settings->nLoseEoi, 0);
    EXPECT_EQ(settings->nLoseRequest, 0);
    EXPECT_EQ(settings->dDropRate, 0.0);
    EXPECT_FALSE(settings->nSeed);
    EXPECT_FALSE(settings->bThumbnail);
    EXPECT_FALSE(settings->bFlood);
}

// Gives many options in one call, each value as an argument of its own, to show that they don't
// disturb one another. The values differ from the defaults, so a field that was never written
// shows up.
TEST(CamsimOptionsTest, EveryOptionReachesItsField) {
    std::string strError;
    const auto settings = CCamsimOptions::Parse(
        {"--images", "/tmp/pics", "--size", "640x480", "--rate", "0", "--noise", "32", "--count",
         "7", "--quiet", "--link", "/tmp/ttyUSB9"},
        &strError);
    ASSERT_TRUE(settings) << strError;
    // The two sides of 640x480 differ, so width and height stored the wrong way round would fail
    // here.
    EXPECT_EQ(settings->strImages, "/tmp/pics");
    EXPECT_EQ(settings->nWidth, 640);
    EXPECT_EQ(settings->nHeight, 480);
    EXPECT_EQ(settings->nRate, 0);
    EXPECT_EQ(settings->nNoise, 32);
    EXPECT_EQ(settings->nCount, 7);
    EXPECT_TRUE(settings->bQuiet);
    // True by default as well, so this shows only that --link leaves the flag set; the path below
    // proves that the option was read.
    EXPECT_TRUE(settings->bLink);
    EXPECT_EQ(settings->strLink, "/tmp/ttyUSB9");
}

// Covers both spellings, "--name value" and "--name=value", along with short forms and values at
// the edge of their range.
TEST(CamsimOptionsTest, SmallerForms) {
    struct Case {
        Args args;
        // A plain function pointer suffices because the lambdas capture nothing; a check can judge
        // only by the settings handed to it.
        bool (*check)(const CamsimSettings&);
    };
    // Edge values sit here on the accepted side: 16 and 4096 for a side, 1 and 65536 for a chunk,
    // 4294967295 for the seed. A repeated --rate keeps the last value, so 1 followed by 9600 gives
    // 9600. Drop rates are compared exactly, so parsing "0.001" must yield the same double as the
    // literal.
    const Case cases[] = {
        {{"--rate=3000000"}, [](const CamsimSettings& s) { return s.nRate == 3000000; }},
        {{"--size=16x4096"},
         [](const CamsimSettings& s) { return s.nWidth == 16 && s.nHeight == 4096; }},
        {{"--no-link"}, [](const CamsimSettings& s) { return !s.bLink; }},
        {{"-h"}, [](const CamsimSettings& s) { return s.bHelp; }},
        {{"--help"}, [](const CamsimSettings& s) { return s.bHelp; }},
        {{"--list-ports"}, [](const CamsimSettings& s) { return s.bListPorts && !s.bHelp; }},
        {{"--rate", "1", "--rate", "9600"},
         [](const CamsimSettings& s) { return s.nRate == 9600; }},
        {{"--chunk", "64"}, [](const CamsimSettings& s) { return s.nChunk == 64; }},
        {{"--chunk=1"}, [](const CamsimSettings& s) { return s.nChunk == 1; }},
        {{"--chunk", "65536", "--rate", "921600"},
         [](const CamsimSettings& s) { return s.nChunk == 65536 && s.nRate == 921600; }},
        {{"--lose-eoi", "5"}, [](const CamsimSettings& s) { return s.nLoseEoi == 5; }},
        {{"--lose-eoi=0"}, [](const CamsimSettings& s) { return s.nLoseEoi == 0; }},
        {{"--lose-request", "7"}, [](const CamsimSettings& s) { return s.nLoseRequest == 7; }},
        {{"--lose-request=1"}, [](const CamsimSettings& s) { return s.nLoseRequest == 1; }},
        {{"--drop-rate", "0.001"}, [](const CamsimSettings& s) { return s.dDropRate == 0.001; }},
        {{"--drop-rate=.5"}, [](const CamsimSettings& s) { return s.dDropRate == 0.5; }},
        {{"--drop-rate", "0"}, [](const CamsimSettings& s) { return s.dDropRate == 0.0; }},
        {{"--drop-rate", "0.999999"},
         [](const CamsimSettings& s) { return s.dDropRate == 0.999999; }},
        {{"--seed", "0"}, [](const CamsimSettings& s) { return s.nSeed == 0u; }},
        {{"--seed=4294967295"}, [](const CamsimSettings& s) { return s.nSeed == 4294967295u; }},
        {{"--thumbnail"}, [](const CamsimSettings& s) { return s.bThumbnail && !s.bFlood; }},
        {{"--flood"}, [](const CamsimSettings& s) { return s.bFlood && !s.bThumbnail; }},
        {{"--no-answer"}, [](const CamsimSettings& s) { return s.bNoAnswer && !s.bFlood; }},
        {{"--latency", "150"},
         [](const CamsimSettings& s) {
             // A lone number sets the latency in milliseconds and leaves the jitter at zero.
             return s.latency == std::chrono::milliseconds(150) && s.jitter.count() == 0;
         }},
        {{"--latency=200:800"},
         [](const CamsimSettings& s) {
             // The part after the colon is the jitter, so 200:800 gives 200 ms and 800 ms.
             return s.latency == std::chrono::milliseconds(200) &&
                    s.jitter == std::chrono::milliseconds(800);
         }},
        {{"--hang-up-after", "5"},
         [](const CamsimSettings& s) {
             // Without --return-after the drop is still recorded, with its return left unset
             // rather than zero.
             return s.drops.size() == 1 && s.drops[0].hangUpAfter == std::chrono::seconds(5) &&
                    !s.drops[0].returnAfter;
         }},
        {{"--hang-up-after=2.5", "--return-after", "0.25", "--hang-up-after", "1"},
         [](const CamsimSettings& s) {
             using std::chrono::milliseconds;
             // Each --hang-up-after starts a new drop and --return-after completes the latest one.
             // Here 2.5 s and 0.25 s become 2500 ms and 250 ms in the first drop, and the trailing
             // 1 opens a second drop with no return.
             return s.drops.size() == 2 && s.drops[0].hangUpAfter == milliseconds(2500) &&
                    s.drops[0].returnAfter == milliseconds(250) &&
                    s.drops[1].hangUpAfter == milliseconds(1000) && !s.drops[1].returnAfter;
         }},
    };
    for (const Case& c : cases) {
        std::string strError;
        const auto settings = CCamsimOptions::Parse(c.args, &strError);
        // A refused row ends the whole test, leaving later rows untried, whereas a failed check
        // below lets the loop go on.
        ASSERT_TRUE(settings) << c.args[0] << ": " << strError;
        EXPECT_TRUE(c.check(*settings)) << c.args[0];
    }
}

TEST(CamsimOptionsTest, MistakesAreRefusedWithTheirCause) {
    struct Case {
        Args args;
        // Only a part of the message, so its wording may change as long as the offending value,
        // option or reason stays in it.
        const char* szInError;
    };
    // Numbers must be digits throughout: a plus sign, a trailing unit or an exponent is refused,
    // even 1e-3, though 0.001 is accepted. Values too long for any integer type must be refused,
    // not wrapped. The later rows concern combinations, such as --link with --no-link in either
    // order, or a second hang-up after a drop that has no return.
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"images"}, "images"},
        {{"--quiet=yes"}, "--quiet=yes"},
        {{"--rate"}, "--rate needs a value"},
        {{"--rate", "fast"}, "fast"},
        {{"--rate", "-1"}, "-1"},
        {{"--rate", "+9600"}, "+9600"},
        {{"--rate", "9600baud"}, "9600baud"},
        {{"--rate", "100000001"}, "100000001"},
        {{"--rate", "99999999999999999999999"}, "99999999999999999999999"},
        {{"--count", "0"}, "--count"},
        {{"--chunk"}, "--chunk needs a value"},
        {{"--chunk", "0"}, "'0' for --chunk"},
        {{"--chunk", "65537"}, "'65537' for --chunk"},
        {{"--chunk", "-64"}, "'-64' for --chunk"},
        {{"--chunk=64k"}, "'64k' for --chunk"},
        {{"--noise", "1000001"}, "--noise"},
        {{"--size", "320"}, "320"},
        {{"--size", "320x"}, "320x"},
        {{"--size", "15x240"}, "15x240"},
        {{"--size", "320x4097"}, "320x4097"},
        {{"--size", "320X240"}, "320X240"},
        {{"--images", ""}, "--images"},
        {{"--link", "/tmp/x", "--no-link"}, "contradict"},
        {{"--no-link", "--link=/tmp/x"}, "contradict"},
        {{"--lose-eoi"}, "--lose-eoi needs a value"},
        {{"--lose-eoi", "-1"}, "'-1' for --lose-eoi"},
        {{"--lose-eoi", "2.5"}, "'2.5' for --lose-eoi"},
        {{"--lose-request", "seven"}, "'seven' for --lose-request"},
        {{"--lose-request", "99999999999999999999"}, "for --lose-request"},
        {{"--drop-rate", "1"}, "'1' for --drop-rate"},
        {{"--drop-rate", "1.0"}, "'1.0' for --drop-rate"},
        {{"--drop-rate", "-0.1"}, "'-0.1' for --drop-rate"},
        {{"--drop-rate", "1e-3"}, "'1e-3' for --drop-rate"},
        {{"--drop-rate", "nan"}, "'nan' for --drop-rate"},
        {{"--drop-rate", "0.1.2"}, "'0.1.2' for --drop-rate"},
        {{"--drop-rate", "."}, "'.' for --drop-rate"},
        {{"--drop-rate", ""}, "for --drop-rate"},
        {{"--seed", "4294967296"}, "'4294967296' for --seed"},
        {{"--flood=yes"}, "--flood=yes"},
        {{"--hang-up-after", "0"}, "'0' for --hang-up-after"},
        {{"--hang-up-after", "-1"}, "'-1' for --hang-up-after"},
        {{"--hang-up-after", "5s"}, "'5s' for --hang-up-after"},
        {{"--hang-up-after", "86401"}, "'86401' for --hang-up-after"},
        {{"--return-after", "3"}, "must follow a --hang-up-after"},
        {{"--hang-up-after", "1", "--return-after", "1", "--return-after", "1"},
         "must follow a --hang-up-after"},
        {{"--hang-up-after", "1", "--hang-up-after", "2"}, "gone for good"},
        {{"--no-link", "--hang-up-after", "1", "--return-after", "1"}, "needs a link"},
        {{"--no-answer=1"}, "--no-answer=1"},
        {{"--latency", "-5"}, "'-5' for --latency"},
        {{"--latency", "100:"}, "'100:' for --latency"},
        {{"--latency", "60001"}, "'60001' for --latency"},
        {{"--latency", "1:2:3"}, "'1:2:3' for --latency"},
        {{"--thumbnail=1"}, "--thumbnail=1"},
    };
    for (const Case& c : cases) {
        std::string strError;
        // The last argument labels the row, as it is usually the bad value; this needs at least
        // one argument in every row.
        EXPECT_FALSE(CCamsimOptions::Parse(c.args, &strError)) << c.args.back();
        // A refusal that leaves the error empty fails here too, because no expected text is empty.
        EXPECT_NE(strError.find(c.szInError), std::string::npos)
            << "error for " << c.args.back() << " was: " << strError;
    }
}

// The names are listed by hand, so a new option is checked only once it is added here.
TEST(CamsimOptionsTest, HelpNamesEveryOption) {
    const std::string strUsage = CCamsimOptions::Usage();
    for (const char* szOption :
         {"--images", "--size", "--rate", "--chunk", "--noise", "--count", "--thumbnail", "--flood",
          "--link", "--no-link", "--quiet", "--list-ports", "--help", "--lose-eoi",
          "--lose-request", "--drop-rate", "--seed"}) {
        // The added space makes the name end there, so a longer word that merely begins with it
        // doesn't count. The usage text must therefore put a space after each name, even for
        // options that take no value.
        EXPECT_NE(strUsage.find(std::string(szOption) + " "), std::string::npos) << szOption;
    }
}

}  // namespace
