/*
 * Pins the naming rules for Linux serial devices with tables of inputs and expected results: a
 * name is split into family and number, names are sorted, and the family decides whether a
 * hardware check is needed. The calls work on strings and values alone, so the tests need no
 * device, share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serial/linux/PortNaming.h"

using PortNaming::EFamily;

TEST(PortNaming, ParsesFamilyAndSuffix) {
    struct Case {
        const char* szName;
        bool bValid;
        EFamily eFamily;
        std::uint32_t nIndex;
    };
    // Ten digits are refused although 1234567890 would fit nIndex, so the limit is tighter than
    // the 32-bit range.
    const Case cases[] = {
        {"ttyS0", true, EFamily::TTY_S, 0},
        {"ttyS31", true, EFamily::TTY_S, 31},
        {"ttyUSB10", true, EFamily::TTY_USB, 10},
        {"ttyACM2", true, EFamily::TTY_ACM, 2},
        {"ttyAMA0", true, EFamily::TTY_AMA, 0},
        {"rfcomm7", true, EFamily::RFCOMM, 7},
        {"ttyUSBx", false, EFamily::TTY_S, 0},
        {"ttyUSB", false, EFamily::TTY_S, 0},
        {"ttyS", false, EFamily::TTY_S, 0},
        {"ttySAC0", false, EFamily::TTY_S, 0},
        {"ttyUSB0.1", false, EFamily::TTY_S, 0},
        {"ttyUSB-1", false, EFamily::TTY_S, 0},
        {"ttyUSB1234567890", false, EFamily::TTY_S, 0},
        {"tty0", false, EFamily::TTY_S, 0},
        {"ttyusb0", false, EFamily::TTY_S, 0},
        {"xttyUSB0", false, EFamily::TTY_S, 0},
        {"", false, EFamily::TTY_S, 0},
    };
    for (const Case& c : cases) {
        const auto name = PortNaming::ParsePortName(c.szName);
        // Stops at the first wrong verdict, because name is dereferenced below; for refused names
        // the family and number in the table are fillers and are not compared.
        ASSERT_EQ(name.has_value(), c.bValid) << c.szName;
        if (c.bValid) {
            EXPECT_EQ(name->eFamily, c.eFamily) << c.szName;
            EXPECT_EQ(name->nIndex, c.nIndex) << c.szName;
        }
    }
}

TEST(PortNaming, OrdersByFamilyThenNumber) {
    std::vector<std::string> names = {"rfcomm0", "ttyUSB10", "ttyAMA1", "ttyUSB2", "ttyACM0",
                                      "ttyS10",  "ttyS2",    "ttyUSB0", "ttyAMA0"};
    // Numbers compare by value: ttyUSB2 goes before ttyUSB10, which plain text order would
    // reverse.
    std::sort(names.begin(), names.end(), PortNaming::NameLess);
    const std::vector<std::string> expected = {"ttyS2",   "ttyS10",   "ttyUSB0",
                                               "ttyUSB2", "ttyUSB10", "ttyACM0",
                                               "ttyAMA0", "ttyAMA1",  "rfcomm0"};
    EXPECT_EQ(names, expected);
}

// A ttyS name can exist without a UART behind it, so the name alone proves nothing there.
TEST(PortNaming, OnlyTtySNeedsTheHardwareCheck) {
    EXPECT_TRUE(PortNaming::NeedsHardwareCheck(EFamily::TTY_S));
    EXPECT_FALSE(PortNaming::NeedsHardwareCheck(EFamily::TTY_USB));
    EXPECT_FALSE(PortNaming::NeedsHardwareCheck(EFamily::TTY_ACM));
    EXPECT_FALSE(PortNaming::NeedsHardwareCheck(EFamily::TTY_AMA));
    EXPECT_FALSE(PortNaming::NeedsHardwareCheck(EFamily::RFCOMM));
}

TEST(PortNaming, UartTypeIsANonZeroNumber) {
    // Blanks and a line end around the number are allowed, and the value counts, not the text:
    // "00" is zero. "4x" fails for its tail.
    const std::pair<const char*, bool> cases[] = {
        {"4\n", true}, {"16", true},  {" 1 ", true}, {"0\n", false}, {"00", false},
        {"", false},   {"\n", false}, {"x", false},  {"4x", false},
    };
    for (const auto& [szContent, bUart] : cases) {
        EXPECT_EQ(PortNaming::IsUartType(szContent), bUart) << '"' << szContent << '"';
    }
}
