// JPEG data in memory decoded straight into a picture of the size it is to be shown at.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

// Reads the bytes where they lie (no copy) and stretches the picture to the target size,
// each direction on its own, so the result fills it exactly; the first row stays at the top.
// Data that is not a whole JPEG image gives a null picture: a stream that stops before its
// end-of-image marker counts as cut short, although the decoder would fill in the missing
// rows. Any thread; each call stands alone.
class CJpegDecoder {
public:
    static QImage Decode(const std::uint8_t* pData, std::int32_t nLength, const QSize& target);

private:
    static bool EndsWithEndOfImage(const std::uint8_t* pData, std::int32_t nLength);
};
