// The receiving progress bar: positions hold at once, the bar follows at most once per tick.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QScreen>
#include <QTest>

#include "app/qt/QtProgressBar.h"

namespace {

constexpr int TICK_MS = static_cast<int>(CWakeRule::TICK.count());
constexpr int SLACK_MS = static_cast<int>(CWakeRule::SLACK.count());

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

// A drain moves the bar up to a hundred times per image; none of that may paint inside it.
TEST_F(QtProgressBarTest, PositionsHoldAtOnceAndPaintOnlyOnceTheEventLoopRuns) {
    for (int nPos = 1; nPos <= 99; ++nPos) {
        m_bar.SetPosition(nPos);
        ASSERT_EQ(m_bar.Position(), nPos);
    }
    EXPECT_EQ(m_counter.m_nPaints, 0);

    for (int i = 0; i < 50 && m_bar.value() != 99; ++i) {
        QTest::qWait(10);
    }
    QTest::qWait(20);
    EXPECT_EQ(m_bar.value(), 99) << "the bar stayed short of the last position";
    EXPECT_GE(m_counter.m_nPaints, 1) << "the bar never showed its new position";
    EXPECT_LE(m_counter.m_nPaints, 3) << "the changes of one drain were painted one by one";
    EXPECT_TRUE(m_bar.updatesEnabled());
}

// The port announces bytes about once per tick, so drains come about a tick apart, and an
// image's end in between. Each paced drain's last position must show once the event loop is
// back, without waiting for a timer of the bar's own (a second wake-up per drain, and a bar a
// tick behind the data), even after a drain out of step.
TEST_F(QtProgressBarTest, EachDrainAboutATickApartShowsItsLastPositionInItsOwnWakeUp) {
    int nLast = 0;
    const auto Drain = [&] {
        for (int nStep = 1; nStep <= 20; ++nStep) {
            nLast = (nLast + 1) % 100;
            m_bar.SetPosition(nLast);
        }
        QCoreApplication::processEvents();
    };
    constexpr int OUT_OF_STEP_MS = 40;
    Drain();
    for (int nDrain = 0; nDrain < 4; ++nDrain) {
        QTest::qSleep(OUT_OF_STEP_MS);
        Drain();  // an image's end, announced at once
        QTest::qSleep(TICK_MS - SLACK_MS / 2 - OUT_OF_STEP_MS);
        Drain();
        EXPECT_EQ(m_bar.value(), nLast) << "drain " << nDrain;
    }
}

// A stream of a thousand changes a second: the bar is painted about once per tick, and the
// last position shows when the changes stop.
TEST_F(QtProgressBarTest, ABusyStreamPaintsAboutOncePerTick) {
    QElapsedTimer clock;
    clock.start();
    int nPos = 0;
    while (clock.elapsed() < 1000) {
        nPos = (nPos + 1) % 100;
        m_bar.SetPosition(nPos);
        QTest::qWait(1);
    }
    const int nTicks = 1000 / TICK_MS;
    EXPECT_LE(m_counter.m_nPaints, nTicks + 3);
    EXPECT_GE(m_counter.m_nPaints, nTicks / 2) << "the bar did not keep moving";
    QTest::qWait(2 * TICK_MS);
    EXPECT_EQ(m_bar.value(), nPos);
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
        QTest::qWait(2 * TICK_MS);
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
    EXPECT_EQ(m_bar.Position(), 40);
    m_bar.SetPosition(0);
    EXPECT_EQ(m_bar.Position(), 0);
}

}  // namespace
