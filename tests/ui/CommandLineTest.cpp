#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/CommandLine.h"

namespace {

TEST(CommandLineTest, KnownArgumentsAreTakenOthersPassedOver) {
    const struct {
        std::vector<std::string> args;
        bool bReconnect;
        bool bHelp;
        std::optional<std::uint32_t> nRate;
    } cases[] = {
        {{}, true, false, std::nullopt},
        {{"--no-reconnect"}, false, false, std::nullopt},
        {{"--help"}, true, true, std::nullopt},
        {{"-some-argument", "C:\\pictures\\x.jpg", "--no-reconnect", ""},
         false,
         false,
         std::nullopt},
        {{"--rate", "921600"}, true, false, 921600u},
        {{"--rate=250000", "--no-reconnect"}, false, false, 250000u},
        {{"--rate", "9600", "--rate", "3000000"}, true, false, 3000000u},  // the last counts
    };
    for (const auto& c : cases) {
        const OutcomeOf<CommandLine> parsed = ParseCommandLine(c.args);
        ASSERT_TRUE(parsed) << parsed.Line();
        const CommandLine& line = *parsed;
        EXPECT_EQ(line.bReconnect, c.bReconnect);
        EXPECT_EQ(line.bHelp, c.bHelp);
        EXPECT_EQ(line.nRate, c.nRate);
    }
    EXPECT_NE(CommandLineHelp().find("--no-reconnect"), std::string::npos);
    EXPECT_NE(CommandLineHelp().find("--rate N"), std::string::npos);
}

// Arguments the program does not know are still passed over, but each is named, so a typo
// such as --no-reconect does not go unseen; --help says so in its closing line.
TEST(CommandLineTest, UnknownArgumentsAreNamedAsIgnored) {
    const std::vector<std::string> args = {"--no-reconect",  "--rate",         "921600",
                                           "-some-argument", "--no-reconnect", "x.jpg"};
    const OutcomeOf<CommandLine> line = ParseCommandLine(args);
    ASSERT_TRUE(line) << line.Line();
    EXPECT_EQ(line->ignored,
              (std::vector<std::string>{"--no-reconect", "-some-argument", "x.jpg"}));
    EXPECT_EQ(IgnoredOptionLine("--no-reconect"), "Moravik_BT: ignored option \"--no-reconect\"");
    const std::string strHelp = CommandLineHelp();
    const std::string strLast = strHelp.substr(strHelp.find_last_of('\n', strHelp.size() - 2) + 1);
    EXPECT_NE(strLast.find("ignored option"), std::string::npos) << strLast;
}

// One line that names the option and what it was given; the value after --rate is never taken
// for an option of its own.
TEST(CommandLineTest, ARateThatIsNotAPositiveNumberIsRefusedInOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"--rate"},  {"--rate", "0"},       {"--rate", "-9600"},       {"--rate", "fast"},
        {"--rate="}, {"--rate=115200baud"}, {"--rate", "99999999999"}, {"--rate", "--no-reconnect"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const OutcomeOf<CommandLine> parsed = ParseCommandLine(args);
        EXPECT_FALSE(parsed);
        const std::string& strError = parsed.Line();
        EXPECT_EQ(strError.rfind("--rate", 0), 0u) << strError;
        EXPECT_EQ(strError.find('\n'), std::string::npos);
        if (args.size() > 1) {
            EXPECT_NE(strError.find(args.back()), std::string::npos) << strError;
        }
    }
}

// The address is taken as written (the server's parser judges it before the window starts); one
// that is missing is refused in a line that names the option.
TEST(CommandLineTest, ServeTakesTheAddressThatFollowsIt) {
    const OutcomeOf<CommandLine> parsed =
        ParseCommandLine({"--serve", "0.0.0.0:8081", "--no-reconnect"});
    ASSERT_TRUE(parsed) << parsed.Line();
    EXPECT_EQ(parsed->strServe, std::optional<std::string>("0.0.0.0:8081"));
    EXPECT_FALSE(parsed->bReconnect);
    EXPECT_EQ(ParseCommandLine({})->strServe, std::nullopt);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--serve"}, {"--serve", ""}}) {
        const OutcomeOf<CommandLine> refused = ParseCommandLine(args);
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.Line().rfind("--serve", 0), 0u) << refused.Line();
    }
    EXPECT_NE(CommandLineHelp().find("--serve [ADDR:]PORT"), std::string::npos);
}

}  // namespace
