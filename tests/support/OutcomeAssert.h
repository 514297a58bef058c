// Outcomes in assertions: a failure shows the user's line and the system's code.
#pragma once

#include <gtest/gtest.h>

#include "base/Outcome.h"

inline testing::AssertionResult Succeeded(const Outcome& outcome) {
    if (outcome) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << outcome.strLine << " (system code " << outcome.nSystemCode << ")";
}
