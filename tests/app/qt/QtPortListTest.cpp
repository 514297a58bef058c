// The port list as the window behaviour sees it through the host.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/qt/QtDialogHost.h"

namespace {

class QtPortListTest : public ::testing::Test {
protected:
    void Add(const std::vector<std::string>& entries) {
        for (const std::string& strEntry : entries) {
            m_host.AddPortEntry(strEntry);
        }
    }

    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int i = 0; i < PortList()->count(); ++i) {
            entries.push_back(m_host.GetPortEntryText(i));
        }
        return entries;
    }

    QComboBox* PortList() { return m_host.findChild<QComboBox*>("IDC_PORT_LIST"); }

    CQtDialogHost m_host;
};

TEST_F(QtPortListTest, EntriesAreSortedAsTextAndAddingSelectsNothing) {
    Add({"COM4 (ttyS3)", "COM10 (ttyUSB0)", "COM1 (ttyS0)", "COM3 (rfcomm0)", "COM11 (ttyUSB1)",
         "com2 (ttyS1)", "COM3 (rfcomm0)"});
    EXPECT_EQ(Entries(), (std::vector<std::string>{
                             "COM1 (ttyS0)", "COM10 (ttyUSB0)", "COM11 (ttyUSB1)", "com2 (ttyS1)",
                             "COM3 (rfcomm0)", "COM3 (rfcomm0)", "COM4 (ttyS3)"}));
    EXPECT_EQ(m_host.GetPortSelection(), -1);
    EXPECT_EQ(PortList()->currentText(), "");
}

TEST_F(QtPortListTest, SelectingPastTheEndSelectsNothingAndEmptiesTheEditField) {
    Add({"COM1", "COM3", "COM4", "COM10", "COM11"});
    m_host.SelectPortEntry(3);
    EXPECT_EQ(m_host.GetPortSelection(), 3);
    EXPECT_EQ(PortList()->currentText(), "COM3");

    m_host.SelectPortEntry(5);
    EXPECT_EQ(m_host.GetPortSelection(), -1);
    EXPECT_EQ(PortList()->currentText(), "");
}

TEST_F(QtPortListTest, TypedTextLeavesNoEntrySelectedUntilOneIsPickedAgain) {
    Add({"COM1", "COM3", "COM4", "COM10"});
    m_host.SelectPortEntry(1);
    QTest::keyClicks(PortList()->lineEdit(), "2");
    EXPECT_EQ(m_host.GetPortSelection(), -1);
    EXPECT_EQ(PortList()->count(), 4);  // the typed text did not become an entry

    m_host.SelectPortEntry(2);
    EXPECT_EQ(m_host.GetPortSelection(), 2);
}

TEST_F(QtPortListTest, AnEntryOutsideTheListIsAnError) {
    Add({"COM1"});
    EXPECT_EQ(m_host.GetPortEntryText(0), "COM1");
    EXPECT_THROW(m_host.GetPortEntryText(1), std::out_of_range);
    EXPECT_THROW(m_host.GetPortEntryText(-1), std::out_of_range);
}

}  // namespace
