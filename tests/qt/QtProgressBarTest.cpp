// The receiving progress bar: positions hold at once, painting waits for the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include "platform/qt/QtProgressBar.h"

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

// A drain moves the bar up to a hundred times per image; none of that may paint inside it.
TEST_F(QtProgressBarTest, PositionsHoldAtOnceAndPaintOnlyOnceTheEventLoopRuns) {
    for (int nPos = 1; nPos <= 99; ++nPos) {
        m_bar.SetPosition(nPos);
        ASSERT_EQ(m_bar.value(), nPos);
    }
    EXPECT_EQ(m_counter.m_nPaints, 0);

    for (int i = 0; i < 50 && m_counter.m_nPaints == 0; ++i) {
        QTest::qWait(10);
    }
    EXPECT_GE(m_counter.m_nPaints, 1) << "the bar never showed its new position";
    EXPECT_LE(m_counter.m_nPaints, 2) << "the changes of one drain were painted one by one";
    EXPECT_TRUE(m_bar.updatesEnabled());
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
