#include "platform/qt/QtProgressBar.h"

CQtProgressBar::CQtProgressBar(QWidget* pParent) : QProgressBar(pParent) {
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &CQtProgressBar::TakeOverPosition);
}

void CQtProgressBar::SetPosition(int nPos) {
    if (nPos < minimum() || nPos > maximum() || nPos == m_nPosition) {
        return;
    }
    m_nPosition = nPos;
    if (m_tick.isActive()) {
        return;  // the tick takes it over
    }
    const qint64 nSince = m_sinceTakeOver.isValid() ? m_sinceTakeOver.elapsed() : TICK_MS;
    if (nSince >= TICK_MS) {
        TakeOverPosition();
    } else {
        m_tick.start(static_cast<int>(TICK_MS - nSince));
    }
}

// QProgressBar::setValue repaints at once whenever the bar's look changes. With updates off
// that repaint does nothing, and turning them on again queues one update for the event loop.
void CQtProgressBar::TakeOverPosition() {
    m_sinceTakeOver.start();
    if (m_nPosition == value()) {
        return;
    }
    setUpdatesEnabled(false);
    setValue(m_nPosition);
    setUpdatesEnabled(true);
}
