// The main window's receiving progress bar.
#pragma once

#include <QProgressBar>

// A progress bar whose every change repaints only the strip that changed: video moves it about
// ten times a second (the capture controller paces it), and a whole-bar repaint each time is
// most of what the window's thread does between images. Window thread only.
class CQtProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit CQtProgressBar(QWidget* pParent = nullptr);

    // value() gives nPos when the call returns (a position outside the range is ignored, as by
    // setValue); the screen follows at the next paint.
    void SetPosition(int nPos);

private:
    // The part of the bar that differs between the two positions.
    QRect ChangedStrip(int nOld, int nNew) const;
};
