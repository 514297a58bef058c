// The main window's receiving progress bar.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

// A progress bar that keeps pace with the eye, not with the bytes. The capture controller sets
// a position for every byte it copies into a frame, which at line rate changes the bar a hundred
// times a second, and every change costs a style update and a repaint. Here a position is
// recorded at once, and the bar takes it over about once per tick at most: a change that comes a
// tick (or nearly) after the last take-over is taken over as soon as the event loop is back, so
// after the drain that made it and in the same wake-up, showing the drain's last position. The
// bar wakes the thread on its own only when changes stop, to show the last position.
// Window thread only.
class CQtProgressBar : public QProgressBar {
    Q_OBJECT

public:
    // Long enough that a stream of changes costs ten paints a second, short enough that the
    // bar still looks like it moves with the data.
    static constexpr int TICK_MS = 100;
    // The port announces its bytes about once per tick too. A drain that comes a little early by
    // this thread's clock is still taken over with its own wake-up instead of waking the thread
    // again a few milliseconds later.
    static constexpr int TICK_SLACK_MS = 10;

    explicit CQtProgressBar(QWidget* pParent = nullptr);

    // Position() gives nPos when the call returns (a position outside the range is ignored, as
    // by a progress bar); value() and the screen follow within TICK_MS + 2 * TICK_SLACK_MS.
    void SetPosition(int nPos);
    int Position() const { return m_nPosition; }

private:
    void TakeOverPosition();
    // The part of the bar that differs between the two positions.
    QRect ChangedStrip(int nOld, int nNew) const;

    int m_nPosition = 0;
    QElapsedTimer m_sinceTakeOver;
    QTimer m_tick;
};
