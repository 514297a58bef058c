#include "platform/qt/QtProgressBar.h"

CQtProgressBar::CQtProgressBar(QWidget* pParent) : QProgressBar(pParent) {}

// QProgressBar::setValue repaints at once whenever the bar's look changes. With updates off
// that repaint does nothing, and turning them on again queues one update, which merges with
// those of every later change until the paint.
void CQtProgressBar::SetPosition(int nPos) {
    if (nPos == value()) {
        return;
    }
    setUpdatesEnabled(false);
    setValue(nPos);
    setUpdatesEnabled(true);
}
