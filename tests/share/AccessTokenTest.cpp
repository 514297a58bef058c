#include <gtest/gtest.h>

#include <set>
#include <string>

#include "share/AccessToken.h"

namespace {

TEST(AccessToken, IsLongUrlSafeAndNewEachTime) {
    std::set<std::string> tokens;
    // Which characters each position took: a source that is not random, or bits lost in the
    // encoding, leave positions with few.
    std::set<char> seen[32];
    for (int i = 0; i < 200; ++i) {
        const std::string strToken = NewAccessToken();
        ASSERT_EQ(strToken.size(), 32u);  // 192 bits
        for (std::size_t n = 0; n < strToken.size(); ++n) {
            const char c = strToken[n];
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_')
                << strToken;
            seen[n].insert(c);
        }
        tokens.insert(strToken);
    }
    EXPECT_EQ(tokens.size(), 200u);
    for (const std::set<char>& characters : seen) {
        // 200 draws from 64 characters leave about 61; fewer than 40 is beyond chance.
        EXPECT_GT(characters.size(), 40u);
    }
}

TEST(AccessToken, MatchesOnlyTheWholeToken) {
    const std::string strToken = "abcDEF123-_xyz";
    EXPECT_TRUE(TokenMatches(strToken, strToken));
    EXPECT_FALSE(TokenMatches("abcDEF123-_xyZ", strToken));   // the last character
    EXPECT_FALSE(TokenMatches("XbcDEF123-_xyz", strToken));   // the first
    EXPECT_FALSE(TokenMatches("abcDEF123-_xy", strToken));    // a beginning
    EXPECT_FALSE(TokenMatches("abcDEF123-_xyz!", strToken));  // and one more
    EXPECT_FALSE(TokenMatches("", strToken));
    // A token that is empty is no secret: nothing matches it.
    EXPECT_FALSE(TokenMatches("", ""));
    EXPECT_FALSE(TokenMatches(std::string("abcDEF123-_xyz\0", 15), strToken));
}

}  // namespace
