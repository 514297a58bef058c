#include "app/qt/QtProgressBar.h"

#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>

CQtProgressBar::CQtProgressBar(QWidget* pParent) : QProgressBar(pParent) {}

// QProgressBar::setValue repaints the whole bar at once whenever its look changes. With updates
// off that repaint does nothing; updates come back on without the whole-bar update that
// setUpdatesEnabled would queue, and only the strip between the old and the new end of the fill
// is repainted, at the next paint (the whole bar when it wraps from the end to the start).
void CQtProgressBar::SetPosition(int nPos) {
    const int nOld = value();
    if (nPos < minimum() || nPos > maximum() || nPos == nOld) {
        return;
    }
    setUpdatesEnabled(false);
    setValue(nPos);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    update(ChangedStrip(nOld, nPos));
}

QRect CQtProgressBar::ChangedStrip(int nOld, int nNew) const {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    const int nSpan = std::max(1, maximum() - minimum());
    const auto EndOf = [&](int nValue) {
        return contents.left() + static_cast<int>(static_cast<long long>(contents.width()) *
                                                  (nValue - minimum()) / nSpan);
    };
    // The fill's end carries a highlight and rounding a few pixels wide.
    constexpr int EDGE = 4;
    const int nLeft = std::min(EndOf(nOld), EndOf(nNew)) - EDGE;
    const int nRight = std::max(EndOf(nOld), EndOf(nNew)) + EDGE;
    return QRect(nLeft, 0, nRight - nLeft + 1, height()) & rect();
}
