// JPEG data in memory decoded at about the size it is to be shown at.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

// Reads the bytes where they lie (no copy). libjpeg shrinks a picture by 1/2, 1/4 or 1/8 while
// decoding it, for less work than decoding it whole; any other scaling is a second pass over a
// new picture. So the picture comes at the smallest of those reductions that still has about the
// target's size, and whoever shows it stretches the rest while drawing. The picture comes upright
// as its EXIF orientation says (a quarter turn swaps its sides). Data that is not a whole JPEG
// image gives a null picture: a stream that stops before
// its end-of-image marker counts as cut short, although the decoder would fill in the missing
// rows. Any thread; each call stands alone.
class CJpegDecoder {
public:
    // A picture of DecodeSize(its stored size, target), turned as its orientation says, or a
    // null picture.
    static QImage Decode(const std::uint8_t* pData, std::int32_t nLength, const QSize& target);

    // The stored size reduced by the largest of 1/8, 1/4 and 1/2 that keeps each side at least
    // four fifths of the target's (each side rounded up, as libjpeg does); the stored size when
    // none does.
    static QSize DecodeSize(const QSize& stored, const QSize& target);

private:
    static bool EndsWithEndOfImage(const std::uint8_t* pData, std::int32_t nLength);
};
