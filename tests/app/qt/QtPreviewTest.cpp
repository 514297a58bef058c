// The preview frame of the main window: pictures stretched over the whole frame, line included.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <random>
#include <vector>

#include "app/qt/QtDialogHost.h"

namespace {

const QColor RED(255, 0, 0);
const QColor GREEN(0, 255, 0);
const QColor BLUE(0, 0, 255);
const QColor YELLOW(255, 255, 0);
constexpr int TOLERANCE = 70;  // JPEG's loss, per channel

// A JPEG picture in four coloured quarters: red, green on top, blue, yellow below.
std::vector<std::uint8_t> MakeQuarterJpeg(int nWidth, int nHeight) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const int nHalfX = nWidth / 2;
    const int nHalfY = nHeight / 2;
    painter.fillRect(0, 0, nHalfX, nHalfY, RED);
    painter.fillRect(nHalfX, 0, nWidth - nHalfX, nHalfY, GREEN);
    painter.fillRect(0, nHalfY, nHalfX, nHeight - nHalfY, BLUE);
    painter.fillRect(nHalfX, nHalfY, nWidth - nHalfX, nHeight - nHalfY, YELLOW);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool IsNear(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) <= TOLERANCE &&
           std::abs(actual.green() - expected.green()) <= TOLERANCE &&
           std::abs(actual.blue() - expected.blue()) <= TOLERANCE;
}

class QtPreviewTest : public ::testing::Test {
protected:
    QWidget* Preview() { return m_host.findChild<QWidget*>("IDC_PREVIEW"); }
    QImage Grab() { return Preview()->grab().toImage(); }

    bool Show(const std::vector<std::uint8_t>& data) {
        return m_host.ShowJpeg(data.data(), static_cast<std::int32_t>(data.size()));
    }

    // Every pixel outside a band around the middle lines has its quarter's colour, the
    // frame's outermost rows and columns included; returns the number of pixels that do not.
    int CountWrongPixels(const QImage& shot) {
        const int nBandX = shot.width() / 8;
        const int nBandY = shot.height() / 8;
        const int nHalfX = shot.width() / 2;
        const int nHalfY = shot.height() / 2;
        int nWrong = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (std::abs(x - nHalfX) < nBandX || std::abs(y - nHalfY) < nBandY) {
                    continue;
                }
                const QColor expected =
                    y < nHalfY ? (x < nHalfX ? RED : GREEN) : (x < nHalfX ? BLUE : YELLOW);
                nWrong += IsNear(shot.pixelColor(x, y), expected) ? 0 : 1;
            }
        }
        return nWrong;
    }

    CQtDialogHost m_host;
};

TEST_F(QtPreviewTest, BeforeAnyPictureTheFrameShowsItsBlackLineOnly) {
    const QImage shot = Grab();
    ASSERT_FALSE(shot.isNull());
    const int nRight = shot.width() - 1;
    const int nBottom = shot.height() - 1;
    for (const QPoint& edge :
         {QPoint(0, 0), QPoint(nRight, 0), QPoint(0, nBottom), QPoint(nRight, nBottom),
          QPoint(nRight / 2, 0), QPoint(0, nBottom / 2)}) {
        EXPECT_EQ(shot.pixelColor(edge), QColor(Qt::black)) << edge.x() << "," << edge.y();
    }
    EXPECT_NE(shot.pixelColor(nRight / 2, nBottom / 2), QColor(Qt::black));
}

// The picture is stretched in each direction on its own, whatever its size and shape, and
// lies upright and unmirrored.
TEST_F(QtPreviewTest, PicturesOfAnySizeAndShapeFillTheWholeFrameUpright) {
    const QSize sizes[] = {{64, 48}, {320, 32}, {16, 200}, {640, 480}};
    for (const QSize& size : sizes) {
        ASSERT_TRUE(Show(MakeQuarterJpeg(size.width(), size.height())))
            << size.width() << "x" << size.height();
        const QImage shot = Grab();
        EXPECT_EQ(shot.size(), Preview()->size());
        EXPECT_EQ(CountWrongPixels(shot), 0) << size.width() << "x" << size.height();
    }
}

TEST_F(QtPreviewTest, TheLastPictureStaysThroughRepaints) {
    ASSERT_TRUE(Show(MakeQuarterJpeg(64, 48)));
    m_host.show();
    m_host.hide();
    m_host.show();
    Preview()->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(CountWrongPixels(Grab()), 0);
    m_host.hide();
}

TEST_F(QtPreviewTest, DataThatDoesNotDecodeChangesNothing) {
    ASSERT_TRUE(Show(MakeQuarterJpeg(64, 48)));
    const QImage before = Grab();

    std::vector<std::uint8_t> random(4096);
    std::mt19937 generator(7);
    for (std::uint8_t& byte : random) {
        byte = static_cast<std::uint8_t>(generator());
    }
    std::vector<std::uint8_t> truncated = MakeQuarterJpeg(640, 480);  // cut inside the picture data
    truncated.resize(truncated.size() / 2);
    const std::vector<std::uint8_t> markersOnly = {0xFF, 0xD8, 0xFF, 0xD9};
    // An all-red picture would show any change.
    const std::vector<std::uint8_t> red = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(RED);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }();

    struct Case {
        const char* pszName;
        const std::uint8_t* pData;
        std::int32_t nLength;
    };
    const Case cases[] = {
        {"random bytes", random.data(), static_cast<std::int32_t>(random.size())},
        {"first half of a picture", truncated.data(), static_cast<std::int32_t>(truncated.size())},
        {"markers only", markersOnly.data(), 4},
        {"length 0", red.data(), 0},
        {"negative length", red.data(), -1},
        {"picture without its last byte", red.data(), static_cast<std::int32_t>(red.size()) - 1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(m_host.ShowJpeg(c.pData, c.nLength)) << c.pszName;
        EXPECT_EQ(Grab(), before) << c.pszName;
    }
}

}  // namespace
