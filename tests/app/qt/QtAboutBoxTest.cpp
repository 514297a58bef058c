// The About box, laid out from its template and ended by its keys and buttons.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/qt/DialogUnits.h"
#include "app/qt/QtAboutBox.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {

TEST(QtAboutBoxTest, ShowsTheTemplatesIconTextAndDefaultOkButton) {
    CQtAboutBox box;
    // Measured from the box's own font, so the expected pixels follow whatever font the test
    // machine has.
    const CDialogUnits units = CDialogUnits::FromFontMetrics(QFontMetrics(box.font()));
    const QSize size(IDD_ABOUT_SIZE);
    EXPECT_EQ(box.size(), QSize(units.ToPixelsX(size.width()), units.ToPixelsY(size.height())));
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8(STR_ABOUT_CAPTION));

    auto* pIcon = box.findChild<QLabel*>("IDC_STATIC_ICON");
    auto* pText = box.findChild<QLabel*>("IDC_STATIC_TEXT");
    auto* pOk = box.findChild<QPushButton*>("IDOK");
    // findChild gives null for a name or type that does not match, so this must stop the test
    // before the pointers are used.
    ASSERT_TRUE(pIcon && pText && pOk);
    EXPECT_EQ(pIcon->geometry(), units.ToPixels(QRect(IDC_ABOUT_ICON_RECT)));
    EXPECT_FALSE(pIcon->pixmap().isNull());
    EXPECT_EQ(pText->geometry(), units.ToPixels(QRect(IDC_ABOUT_TEXT_RECT)));
    EXPECT_EQ(pText->text(), QString::fromUtf8("Moravik_BT\uFF0C1.0 版"));
    EXPECT_EQ(pOk->geometry(), units.ToPixels(QRect(IDC_ABOUT_OK_RECT)));
    EXPECT_EQ(pOk->text(), QString::fromUtf8(STR_ABOUT_OK));
    EXPECT_TRUE(pOk->isDefault());
}

struct EndCase {
    const char* pszHow;
    std::function<void(CQtAboutBox&)> end;
    int nExpected;
};

// RunModal blocks until the box ends, so the key, click or close has to be queued before it is
// called and act from inside its event loop.
TEST(QtAboutBoxTest, OkAndEnterEndWithOkEscAndTheCloseButtonWithCancel) {
    const EndCase cases[] = {
        {"OK button",
         [](CQtAboutBox& box) {
             QTest::mouseClick(box.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
         },
         IDOK},
        {"Enter", [](CQtAboutBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, IDOK},
        {"Esc", [](CQtAboutBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, IDCANCEL},
        {"close button", [](CQtAboutBox& box) { box.close(); }, IDCANCEL},
    };
    for (const EndCase& c : cases) {
        CQtAboutBox box;
        // A zero timer fires once the loop runs. The box is the timers' context object, so a timer
        // still pending when the box is destroyed at the end of the pass is dropped with it, and
        // its captured references are not used again.
        QTimer::singleShot(0, &box, [&] { c.end(box); });
        // Ends a box that did not react after 5 seconds; 99 is neither IDOK nor IDCANCEL, so the
        // comparison fails instead of the test hanging.
        QTimer::singleShot(5000, &box, [&] { box.done(99); });
        EXPECT_EQ(box.RunModal(), c.nExpected) << c.pszHow;
    }
}

}  // namespace
