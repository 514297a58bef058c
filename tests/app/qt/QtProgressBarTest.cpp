// The receiving progress bar: a position holds at once, and a change repaints only its strip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QScreen>
#include <QTest>

#include "app/qt/QtProgressBar.h"

namespace {

class CPaintCounter : public QObject {
public:
    int m_nPaints = 0;

protected:
    bool eventFilter(QObject* /*pWatched*/, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint) {
            ++m_nPaints;
        }
        return false;
    }
};

// What the window shows now: its backing store, where only repainted parts changed.
QImage ShownImage(QWidget& widget) {
    return widget.screen()
        ->grabWindow(widget.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class QtProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bar.setRange(0, 100);
        m_bar.setTextVisible(false);
        m_bar.resize(300, 20);
        m_bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_bar));
        QCoreApplication::processEvents();
        m_bar.installEventFilter(&m_counter);
    }

    CQtProgressBar m_bar;
    CPaintCounter m_counter;
};

// A change is painted by the event loop, not inside the call that makes it.
TEST_F(QtProgressBarTest, APositionHoldsAtOnceAndPaintsOnlyOnceTheEventLoopRuns) {
    m_bar.SetPosition(37);
    EXPECT_EQ(m_bar.value(), 37);
    EXPECT_EQ(m_counter.m_nPaints, 0);
    for (int i = 0; i < 50 && m_counter.m_nPaints == 0; ++i) {
        QTest::qWait(10);
    }
    EXPECT_GE(m_counter.m_nPaints, 1) << "the bar never showed its new position";
    EXPECT_TRUE(m_bar.updatesEnabled());
}

// Repainting only the strip between the old and the new end gives the pixels a whole repaint
// gives, going forward, and across the wrap from the end back to the start.
TEST_F(QtProgressBarTest, StripRepaintsShowWhatAWholeRepaintShows) {
    CQtProgressBar whole;
    whole.setRange(0, 100);
    whole.setTextVisible(false);
    whole.resize(m_bar.size());
    whole.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole));
    for (const int nPos : {7, 37, 38, 80, 99, 0, 12, 100, 3}) {
        m_bar.SetPosition(nPos);
        QTest::qWait(50);
        ASSERT_EQ(m_bar.value(), nPos);
        whole.setValue(nPos);
        const QImage expected = whole.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ShownImage(m_bar), expected) << "at " << nPos;
    }
}

TEST_F(QtProgressBarTest, PositionsOutsideTheRangeAreIgnoredAsByAProgressBar) {
    m_bar.SetPosition(40);
    m_bar.SetPosition(101);
    m_bar.SetPosition(-1);
    EXPECT_EQ(m_bar.value(), 40);
    m_bar.SetPosition(0);
    EXPECT_EQ(m_bar.value(), 0);
}

}  // namespace
