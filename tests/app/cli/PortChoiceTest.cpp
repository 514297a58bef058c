/*
 * Looks up ports by the names a user may type and checks the order they are listed in, both
 * against one small constant list. Find returns something that may be empty, and Sorted returns
 * entries whose texts are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/PortChoice.h"

namespace {

const std::vector<SerialPortEntry> ENTRIES = {
    {2, "ttyUSB0", "/dev/ttyUSB0", "COM2 (ttyUSB0)"},
    {10, "rfcomm0", "/dev/rfcomm0", "COM10 (rfcomm0)"},
    {12, "COM12", "\\\\.\\COM12", "COM12"},
};

TEST(PortChoiceTest, ThePortIsNamedAsTheViewerListsItOrByItsDevice) {
    // COM1 is the start of both COM10 and COM12, and COM of all three texts, so these rows fail if
    // a prefix is enough to match.
    const struct {
        std::string strPort;
        int nExpected;  // 0: none
    } cases[] = {
        {"COM2", 2},         {"com10", 10},        {"COM2 (ttyUSB0)", 2},
        {"/dev/ttyUSB0", 2}, {"ttyUSB0", 2},       {"rfcomm0", 10},
        {"COM12", 12},       {"\\\\.\\COM12", 12}, {"COM3", 0},
        {"/dev/ttyUSB1", 0}, {"COM", 0},           {"COM1", 0},
    };
    for (const auto& c : cases) {
        const auto port = PortChoice::Find(ENTRIES, c.strPort);
        EXPECT_EQ(port ? port->nPort : 0, c.nExpected) << c.strPort;
    }
}

TEST(PortChoiceTest, ListedAsTextIgnoringCase) {
    std::vector<std::string> texts;
    for (const SerialPortEntry& entry : PortChoice::Sorted(ENTRIES)) {
        texts.push_back(entry.strText);
    }
    // The order is by characters, not by port number: COM10 comes before COM2 because 1 sorts
    // before 2.
    EXPECT_EQ(texts, (std::vector<std::string>{"COM10 (rfcomm0)", "COM12", "COM2 (ttyUSB0)"}));
}

}  // namespace
