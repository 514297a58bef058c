#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share/ListenAddress.h"

namespace {

// What a user types after --serve, and where the server listens for it.
TEST(ListenAddress, ReadsAPortWithOrWithoutItsAddress) {
    struct Case {
        const char* pszText;
        const char* pszAddress;  // nullptr: refused
        std::uint16_t nPort;
    };
    const std::vector<Case> cases = {
        {"8080", "127.0.0.1", 8080},
        {"0", "127.0.0.1", 0},
        {"0.0.0.0:8081", "0.0.0.0", 8081},
        {"localhost:65535", "localhost", 65535},
        {"[::1]:9000", "::1", 9000},
        {"[::]:80", "::", 80},
        {"", nullptr, 0},
        {"65536", nullptr, 0},
        {"-1", nullptr, 0},
        {"80a", nullptr, 0},
        {":8080", nullptr, 0},
        {"::1:8080", nullptr, 0},  // an IPv6 address needs its brackets
        {"[]:8080", nullptr, 0},
        {"host:", nullptr, 0},
        {" 8080", nullptr, 0},
    };
    for (const Case& c : cases) {
        const OutcomeOf<ListenAddress> parsed = ParseListenAddress(c.pszText);
        ASSERT_EQ(static_cast<bool>(parsed), c.pszAddress != nullptr) << c.pszText;
        if (parsed) {
            EXPECT_EQ(parsed->strAddress, c.pszAddress) << c.pszText;
            EXPECT_EQ(parsed->nPort, c.nPort) << c.pszText;
        } else {
            EXPECT_NE(parsed.Line().find(c.pszText), std::string::npos) << parsed.Line();
        }
    }
}

}  // namespace
