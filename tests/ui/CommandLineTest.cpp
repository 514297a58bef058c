#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/CommandLine.h"

namespace {

TEST(CommandLineTest, KnownArgumentsAreTakenOthersPassedOver) {
    const struct {
        std::vector<std::string> args;
        bool bReconnect;
        bool bHelp;
    } cases[] = {
        {{}, true, false},
        {{"--no-reconnect"}, false, false},
        {{"--help"}, true, true},
        {{"-some-argument", "C:\\pictures\\x.jpg", "--no-reconnect", ""}, false, false},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string strError;
        ASSERT_TRUE(ParseCommandLine(c.args, &line, &strError)) << strError;
        EXPECT_EQ(line.bReconnect, c.bReconnect);
        EXPECT_EQ(line.bHelp, c.bHelp);
    }
    EXPECT_NE(CommandLineHelp().find("--no-reconnect"), std::string::npos);
}

}  // namespace
