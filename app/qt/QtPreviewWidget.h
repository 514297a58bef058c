// The main window's preview frame: a black frame line, covered by the last picture shown.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

// Keeps the last picture that decoded, at about the frame's size, and paints it stretched over
// the whole frame, line included, whenever the frame is repainted. Window thread only.
class CQtPreviewWidget : public QWidget {
    Q_OBJECT

public:
    explicit CQtPreviewWidget(QWidget* pParent = nullptr);

    // Decodes the JPEG data in place. On success the picture replaces the last one and is on
    // screen when the call returns; data that does not decode changes nothing and gives false.
    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_picture;
};
