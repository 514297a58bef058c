/*
 * Checks how CPortRates picks a port's line rate from three sources: the user's pick, a rate given
 * for the whole run, and the stored settings. Each test hands it a CMemorySettings, which the test
 * can fill, read back or make fail. Building a second CPortRates on the same settings stands in
 * for the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "serial/LineRate.h"
#include "support/MemorySettings.h"
#include "support/OutcomeAssert.h"
#include "ui/PortRates.h"

namespace {

constexpr const char* GROUP = CPortRates::SETTINGS_GROUP;

TEST(PortRatesTest, APickedRateIsRememberedForThatPortAlone) {
    CMemorySettings settings;
    {
        CPortRates rates(settings, std::nullopt);
        EXPECT_EQ(rates.RateFor("ttyUSB0"), 115200u);
        ASSERT_TRUE(Succeeded(rates.Choose("ttyUSB0", 921600)));
        EXPECT_EQ(rates.RateFor("ttyUSB0"), 921600u);
        EXPECT_EQ(rates.RateFor("ttyUSB1"), 115200u);
    }
    // A new object holds no pick of its own, so the 921600 read here can only have come through
    // the settings.
    CPortRates nextRun(settings, std::nullopt);
    EXPECT_EQ(nextRun.RateFor("ttyUSB0"), 921600u);
    EXPECT_EQ(nextRun.RateFor("rfcomm0"), 115200u);
}

TEST(PortRatesTest, ADamagedOrUnknownStoredValueCountsAsTheDefault) {
    // "250000" is a well-formed number, yet it falls back to the default when stored; the next
    // test shows the same rate accepted from the command line.
    for (const char* pStored :
         {"", "fast", "0", "-9600", "921600x", "250000", "99999999999", "\xff\xfe"}) {
        SCOPED_TRACE(pStored);
        CMemorySettings settings;
        settings.m_values[{GROUP, "COM5"}] = pStored;
        CPortRates rates(settings, std::nullopt);
        EXPECT_EQ(rates.RateFor("COM5"), LineRate::DEFAULT);
    }
}

// The command line stands for every port this run, over what is remembered, and is not
// remembered itself; what the user then picks counts.
TEST(PortRatesTest, TheCommandLineRateStandsUntilTheUserPicksAnother) {
    CMemorySettings settings;
    settings.m_values[{GROUP, "COM5"}] = "9600";
    CPortRates rates(settings, 250000u);
    EXPECT_EQ(rates.RateFor("COM5"), 250000u);
    EXPECT_EQ(rates.RateFor("COM6"), 250000u);
    const std::vector<std::uint32_t> offered = rates.Offered();
    // 250000 is not a standard rate, so it adds one entry, placed in sorted order.
    ASSERT_EQ(offered.size(), LineRate::STANDARD.size() + 1);
    EXPECT_EQ(offered[6], 250000u);  // between 230400 and 460800
    EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end()));
    ASSERT_TRUE(Succeeded(rates.Choose("COM6", 460800)));
    EXPECT_EQ(rates.RateFor("COM6"), 460800u);
    EXPECT_EQ(rates.RateFor("COM5"), 250000u);
    ASSERT_TRUE(Succeeded(rates.Choose("COM5", 250000)));  // this run only
    EXPECT_EQ((settings.m_values[{GROUP, "COM5"}]), "9600");
    EXPECT_EQ((settings.m_values[{GROUP, "COM6"}]), "460800");
    // 115200 is already in the standard list, so it is not offered twice.
    EXPECT_EQ(CPortRates(settings, 115200u).Offered().size(), LineRate::STANDARD.size());
}

TEST(PortRatesTest, ARateThatCannotBeRememberedStillCountsThisRun) {
    CMemorySettings settings;
    settings.m_strWriteFailure = "registry full";
    CPortRates rates(settings, std::nullopt);
    // The write error reaches the caller, but the pick is kept in memory.
    EXPECT_EQ(rates.Choose("COM5", 921600).strLine, "registry full");
    EXPECT_EQ(rates.RateFor("COM5"), 921600u);
}

}  // namespace
