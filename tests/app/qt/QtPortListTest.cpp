// The port list as the window behaviour sees it through the host.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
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

// The box keeps the template's width: the field shows an entry's start, where the port number
// is, whether it has the focus or not, the whole entry when the pointer rests on it, and the
// dropped list is as wide as the longest entry.
TEST_F(QtPortListTest, AnEntryWiderThanTheBoxShowsItsStartAndWhollyElsewhere) {
    const QString strLong = QStringLiteral("COM12 (ttyUSB0) on a long way to the camera");
    Add({"COM1 (ttyS0)", strLong.toStdString()});
    m_host.SelectPortEntry(1);
    QLineEdit* pEdit = PortList()->lineEdit();
    EXPECT_EQ(pEdit->cursorPosition(), 0);
    EXPECT_EQ(PortList()->toolTip(), strLong);
    EXPECT_EQ(pEdit->toolTip(), strLong);

    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);  // the field selects its text
    QCoreApplication::sendEvent(PortList(), &focusIn);
    EXPECT_EQ(pEdit->selectedText(), strLong);
    EXPECT_EQ(pEdit->cursorPosition(), 0);
    pEdit->end(false);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(PortList(), &focusOut);
    EXPECT_EQ(pEdit->cursorPosition(), 0);

    EXPECT_GE(PortList()->view()->minimumWidth(),
              PortList()->fontMetrics().horizontalAdvance(strLong));
    EXPECT_LT(PortList()->width(), PortList()->fontMetrics().horizontalAdvance(strLong));
}

TEST_F(QtPortListTest, AnEntryOutsideTheListIsAnError) {
    Add({"COM1"});
    EXPECT_EQ(m_host.GetPortEntryText(0), "COM1");
    EXPECT_THROW(m_host.GetPortEntryText(1), std::out_of_range);
    EXPECT_THROW(m_host.GetPortEntryText(-1), std::out_of_range);
}

}  // namespace
