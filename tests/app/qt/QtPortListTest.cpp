// What the Qt port list alone does: its field shows the device, and typed text selects nothing.
// The sorting and the selection both hosts share are in DialogHostContract.h.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/qt/QtDialogHost.h"
#include "app/qt/QtPortList.h"

namespace {

class QtPortListTest : public ::testing::Test {
protected:
    void Add(const std::vector<std::string>& entries) {
        for (const std::string& strEntry : entries) {
            List().AddEntry(strEntry);
        }
    }

    // The list in its place in the window, as wide as the template makes it.
    CQtPortList& List() { return *m_host.findChild<CQtPortList*>("IDC_PORT_LIST"); }
    QComboBox* PortList() { return &List(); }

    CQtDialogHost m_host;
};

TEST_F(QtPortListTest, TypedTextLeavesNoEntrySelectedUntilOneIsPickedAgain) {
    Add({"COM1", "COM3", "COM4", "COM10"});
    List().SelectEntry(1);
    QTest::keyClicks(PortList()->lineEdit(), "2");
    EXPECT_EQ(List().GetSelection(), -1);
    EXPECT_EQ(PortList()->count(), 4);  // the typed text did not become an entry

    List().SelectEntry(2);
    EXPECT_EQ(List().GetSelection(), 2);
}

// Ports that leave while the user types do not take the typed text with them, nor select one.
TEST_F(QtPortListTest, TypedTextStaysWhenEntriesAreRemoved) {
    Add({"COM1", "COM3", "COM4", "COM10"});
    List().SelectEntry(1);
    QTest::keyClicks(PortList()->lineEdit(), "2");
    const QString typed = PortList()->lineEdit()->text();
    for (const int nIndex : {2, 1, 0}) {  // after it, the entry it was typed over, before it
        List().RemoveEntry(nIndex);
        EXPECT_EQ(PortList()->lineEdit()->text(), typed) << nIndex;
        EXPECT_EQ(List().GetSelection(), -1) << nIndex;
    }
    EXPECT_EQ(List().GetEntryText(0), "COM4");
}

// The box keeps the template's width: the field shows the selected entry's device, so two
// adapters look different at a glance, whether it has the focus or not; the whole entry shows
// when the pointer rests on it, and the dropped list is as wide as the longest entry.
TEST_F(QtPortListTest, TheFieldShowsTheDeviceSoTwoAdaptersLookDifferent) {
    Add({"COM1 (ttyS0)", "COM41 (ttyUSB40)", "COM42 (ttyUSB41)", "COM5"});
    QLineEdit* pEdit = PortList()->lineEdit();
    const QFontMetrics metrics = pEdit->fontMetrics();
    const struct {
        int nIndex;
        QString strField;
    } cases[] = {{1, "ttyUSB40"}, {2, "ttyUSB41"}, {0, "ttyS0"}, {3, "COM5"}};
    for (const auto& c : cases) {
        List().SelectEntry(c.nIndex);
        EXPECT_EQ(pEdit->text(), c.strField);
        EXPECT_LE(metrics.horizontalAdvance(pEdit->text()), pEdit->width()) << "it fits";
        EXPECT_EQ(List().GetSelection(), c.nIndex);
        EXPECT_EQ(PortList()->toolTip().toStdString(), List().GetEntryText(c.nIndex));
    }
    // The whole entry would not fit: that is why the device stands for it.
    EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("COM41 (ttyUSB40)")), pEdit->width());

    const QString strLong = QStringLiteral("COM12 (ttyUSB0) on a long way to the camera");
    Add({strLong.toStdString()});
    List().SelectEntry(PortList()->findText(strLong));
    EXPECT_EQ(pEdit->text(), strLong) << "no device in brackets at its end";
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
}

// Keys and the field's end of editing keep the pick: the device shown is no entry's text.
TEST_F(QtPortListTest, TheDeviceInTheFieldKeepsTheSelection) {
    Add({"COM1 (ttyS0)", "COM2 (ttyUSB0)", "COM3 (ttyUSB1)"});
    List().SelectEntry(0);
    QTest::keyClick(PortList(), Qt::Key_Down);
    EXPECT_EQ(List().GetSelection(), 1);
    EXPECT_EQ(PortList()->lineEdit()->text(), "ttyUSB0");
    QTest::keyClick(PortList()->lineEdit(), Qt::Key_Return);
    emit PortList()->lineEdit()->editingFinished();
    EXPECT_EQ(List().GetSelection(), 1);
    EXPECT_EQ(PortList()->lineEdit()->text(), "ttyUSB0");
}

// Words for an entry come while it is selected, or while the user types: the field keeps what it
// showed (the combo box would put the whole entry there), the tooltip and the dropped list take
// the words.
TEST_F(QtPortListTest, WordsForAnEntryLeaveTheFieldAsItWas) {
    Add({"COM1 (ttyS0)", "COM2 (ttyUSB0)"});
    QLineEdit* pEdit = PortList()->lineEdit();
    List().SelectEntry(1);
    const std::string strListed = "COM2 (ttyUSB0) - USB Serial Port (FTDI) on a long cable";
    List().SetListedText(1, strListed);
    EXPECT_EQ(pEdit->text(), "ttyUSB0");
    EXPECT_EQ(List().GetSelection(), 1);
    EXPECT_EQ(List().GetEntryText(1), "COM2 (ttyUSB0)");
    EXPECT_EQ(PortList()->toolTip().toStdString(), strListed);
    EXPECT_GE(PortList()->view()->minimumWidth(),
              PortList()->fontMetrics().horizontalAdvance(QString::fromStdString(strListed)));

    QTest::keyClicks(pEdit, "9");
    List().SetListedText(1, "COM2 (ttyUSB0) - another adapter");
    EXPECT_EQ(pEdit->text(), "ttyUSB09");
    EXPECT_EQ(List().GetSelection(), -1);
    EXPECT_THROW(List().SetListedText(2, "COM3"), std::out_of_range);
}

}  // namespace
