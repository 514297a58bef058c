#include "platform/qt/JpegDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

QImage CJpegDecoder::Decode(const std::uint8_t* pData, std::int32_t nLength, const QSize& target) {
    if (pData == nullptr || nLength <= 0 || target.isEmpty() ||
        !EndsWithEndOfImage(pData, nLength)) {
        return QImage();
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(pData), nLength);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return QImage();
    }
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);  // rows in stored order, whatever the camera's tags say
    reader.setScaledSize(target);
    // Below 50 Qt's reader takes libjpeg's fast integer DCT and plain upsampling: a third more
    // frames per second, with no difference that shows at the preview's size.
    reader.setQuality(49);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return QImage();
    }
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

bool CJpegDecoder::EndsWithEndOfImage(const std::uint8_t* pData, std::int32_t nLength) {
    return nLength >= 2 && pData[nLength - 2] == 0xFF && pData[nLength - 1] == 0xD9;
}
