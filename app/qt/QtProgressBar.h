// The main window's receiving progress bar.
#pragma once

#include <QProgressBar>
#include <QTimer>

#include "serial/WakeRule.h"

// A progress bar that keeps pace with the eye, not with the bytes. The capture controller sets
// a position for every byte it copies into a frame, which at line rate changes the bar a hundred
// times a second, and every change costs a style update and a repaint. Here a position is
// recorded at once and taken over when CWakeRule says; a take-over after the drain runs as
// a zero timer, which Qt handles before the thread sleeps again. Window thread only.
class CQtProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit CQtProgressBar(QWidget* pParent = nullptr);

    // Position() gives nPos when the call returns (a position outside the range is ignored, as
    // by a progress bar); value() and the screen follow within about a tick (CWakeRule).
    void SetPosition(int nPos);
    int Position() const { return m_nPosition; }

private:
    void TakeOverPosition();
    // The part of the bar that differs between the two positions.
    QRect ChangedStrip(int nOld, int nNew) const;

    int m_nPosition = 0;
    CWakeRule::CProgressTakeOver m_takeOver;
    QTimer m_tick;  // takes the position over when the pacer says
};
