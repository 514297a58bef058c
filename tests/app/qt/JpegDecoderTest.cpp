// The preview's decoder: pictures come at a size libjpeg reaches on its own, about the target's.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "app/qt/JpegDecoder.h"
#include "support/TestImages.h"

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

// A picture is drawn upright as its EXIF orientation says: each corner of the quadrants picture
// lands where the flip or turn puts it.
TEST(JpegDecoderTest, TurnsAndFlipsThePictureAsItsExifOrientationSays) {
    const Bytes photo = ReadTestImage("quadrants_64x48.jpg");
    ASSERT_FALSE(photo.empty());
    const auto Corners = [](const Bytes& jpeg) {
        const QImage picture = CJpegDecoder::Decode(
            jpeg.data(), static_cast<std::int32_t>(jpeg.size()), QSize(64, 64));
        std::vector<QColor> corners;
        if (picture.isNull()) {
            return corners;
        }
        const int nRight = picture.width() - 1 - picture.width() / 8;
        const int nBottom = picture.height() - 1 - picture.height() / 8;
        const int nLeft = picture.width() / 8;
        const int nTop = picture.height() / 8;
        for (const QPoint at : {QPoint(nLeft, nTop), QPoint(nRight, nTop), QPoint(nLeft, nBottom),
                                QPoint(nRight, nBottom)}) {
            corners.push_back(picture.pixelColor(at));
        }
        return corners;
    };
    const std::vector<QColor> upright = Corners(photo);
    ASSERT_EQ(upright.size(), 4u);
    // Which of the upright corners (0 top left, 1 top right, 2 bottom left, 3 bottom right)
    // each corner shows.
    const struct {
        std::uint16_t nOrientation;
        std::array<int, 4> from;
    } cases[] = {
        {1, {0, 1, 2, 3}}, {2, {1, 0, 3, 2}}, {3, {3, 2, 1, 0}}, {4, {2, 3, 0, 1}},
        {5, {0, 2, 1, 3}}, {6, {2, 0, 3, 1}}, {7, {3, 1, 2, 0}}, {8, {1, 3, 0, 2}},
    };
    for (const auto& c : cases) {
        const std::vector<QColor> corners = Corners(WithExifOrientation(photo, c.nOrientation));
        ASSERT_EQ(corners.size(), 4u) << c.nOrientation;
        for (std::size_t i = 0; i < 4; ++i) {
            const QColor& want = upright[static_cast<std::size_t>(c.from[i])];
            EXPECT_NEAR(corners[i].red(), want.red(), 40) << c.nOrientation << " corner " << i;
            EXPECT_NEAR(corners[i].green(), want.green(), 40) << c.nOrientation << " corner " << i;
            EXPECT_NEAR(corners[i].blue(), want.blue(), 40) << c.nOrientation << " corner " << i;
        }
    }
}

}  // namespace
