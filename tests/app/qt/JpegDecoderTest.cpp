// The preview's decoder: pictures come at a size libjpeg reaches on its own, about the target's.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <vector>

#include "app/qt/JpegDecoder.h"

namespace {

struct SizeCase {
    QSize stored;
    QSize target;
    QSize expected;
};

TEST(JpegDecoderTest, DecodesAtTheSmallestReductionThatStillHasAboutTheTargetsSize) {
    const SizeCase cases[] = {
        {{640, 480}, {322, 242}, {320, 240}},    // just under the frame: half, stretched a little
        {{640, 480}, {640, 480}, {640, 480}},    // the frame's size: whole
        {{320, 240}, {322, 242}, {320, 240}},    // no reduction reaches it
        {{64, 48}, {322, 242}, {64, 48}},        // smaller than the frame: whole, stretched up
        {{1600, 1200}, {322, 242}, {400, 300}},  // a quarter; an eighth would be too small
        {{4096, 4096}, {322, 242}, {512, 512}},  // an eighth at most
        {{641, 481}, {160, 120}, {161, 121}},    // sides round up, as libjpeg's do
        {{640, 100}, {322, 242}, {640, 100}},    // both sides must keep the size
        {{400, 300}, {322, 242}, {400, 300}},    // half would be 200×150: below four fifths
        {{403, 303}, {161, 121}, {202, 152}},    // a quarter is 101×76: below four fifths
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(CJpegDecoder::DecodeSize(c.stored, c.target), c.expected)
            << c.stored.width() << "x" << c.stored.height() << " for " << c.target.width() << "x"
            << c.target.height();
    }
}

std::vector<std::uint8_t> EncodeJpeg(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(JpegDecoderTest, ThePictureHasTheDecodeSizeAndItsColours) {
    for (const QSize stored : {QSize(640, 480), QSize(1600, 1200), QSize(64, 48)}) {
        const std::vector<std::uint8_t> jpeg = EncodeJpeg(stored);
        const QSize target(322, 242);
        const QImage picture =
            CJpegDecoder::Decode(jpeg.data(), static_cast<std::int32_t>(jpeg.size()), target);
        ASSERT_FALSE(picture.isNull()) << stored.width();
        EXPECT_EQ(picture.size(), CJpegDecoder::DecodeSize(stored, target));
        const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        EXPECT_NEAR(middle.green(), QColor(Qt::darkCyan).green(), 8);
        EXPECT_LE(middle.red(), 8);
    }
}

}  // namespace
