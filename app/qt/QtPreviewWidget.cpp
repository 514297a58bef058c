#include "app/qt/QtPreviewWidget.h"

#include <QPainter>
#include <utility>

#include "app/qt/JpegDecoder.h"

CQtPreviewWidget::CQtPreviewWidget(QWidget* pParent) : QWidget(pParent) {
    setFocusPolicy(Qt::NoFocus);
}

bool CQtPreviewWidget::ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) {
    QImage picture = CJpegDecoder::Decode(pData, nLength, size());
    if (picture.isNull()) {
        return false;
    }
    m_picture = std::move(picture);
    repaint();
    return true;
}

void CQtPreviewWidget::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter painter(this);
    if (!m_picture.isNull()) {
        // The picture comes at about the frame's size; filtered, a picture a little larger or
        // smaller does not look jagged.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
        return;
    }
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
