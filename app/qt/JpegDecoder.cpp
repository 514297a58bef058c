#include "app/qt/JpegDecoder.h"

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
    // Upright as the camera's EXIF orientation says, as the Windows program draws it.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isEmpty()) {
        return QImage();
    }
    const QSize decoded = DecodeSize(stored, target);
    // Exactly a reduction libjpeg makes itself, so Qt's reader adds no scaling pass of its own.
    reader.setScaledSize(decoded);
    // Below 50 Qt's reader takes libjpeg's fast integer DCT and plain upsampling: a third more
    // frames per second, with no difference that shows at the preview's size.
    reader.setQuality(49);
    QImage image;
    // A quarter turn (orientations 5 to 8) swaps the sides.
    if (!reader.read(&image) || (image.size() != decoded && image.size() != decoded.transposed())) {
        return QImage();
    }
    return image;
}

QSize CJpegDecoder::DecodeSize(const QSize& stored, const QSize& target) {
    for (const int nDenominator : {8, 4, 2}) {
        const QSize reduced((stored.width() + nDenominator - 1) / nDenominator,
                            (stored.height() + nDenominator - 1) / nDenominator);
        if (reduced.width() * 5 >= target.width() * 4 &&
            reduced.height() * 5 >= target.height() * 4) {
            return reduced;
        }
    }
    return stored;
}

bool CJpegDecoder::EndsWithEndOfImage(const std::uint8_t* pData, std::int32_t nLength) {
    return nLength >= 2 && pData[nLength - 2] == 0xFF && pData[nLength - 1] == 0xD9;
}
