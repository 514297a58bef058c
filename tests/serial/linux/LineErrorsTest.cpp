#include <gtest/gtest.h>

#include "serial/linux/LineErrors.h"

namespace {

// A rise in any count that tells of damaged bytes is an error; a count the driver started again
// from zero (a reset, a wrap) is none.
TEST(LineErrors, OnlyARiseInADamageCountIsAnError) {
    const LineErrorCounts before{4, 3, 2, 1, 5};
    const struct {
        const char* name;
        LineErrorCounts now;
        bool bError;
    } cases[] = {
        {"unchanged", before, false},
        {"framing", {5, 3, 2, 1, 5}, true},
        {"overrun", {4, 4, 2, 1, 5}, true},
        {"parity", {4, 3, 3, 1, 5}, true},
        {"break", {4, 3, 2, 2, 5}, true},
        {"buffer overrun", {4, 3, 2, 1, 6}, true},
        {"counts started again", {0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLineErrors::AnyRose(before, c.now), c.bError) << c.name;
    }
}

}  // namespace
