// The main window's receiving progress bar.
#pragma once

#include <QProgressBar>

// A progress bar whose position takes effect at once but is painted later. The capture
// controller sets the position for every byte it copies into a frame, so a drain of a whole
// image would otherwise paint the bar a hundred times and more; here the changes of one drain
// cost one paint, when the event loop next runs or the window next paints. Window thread only.
class CQtProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit CQtProgressBar(QWidget* pParent = nullptr);

    // value() gives nPos when the call returns; the bar on screen follows with the next paint.
    void SetPosition(int nPos);
};
