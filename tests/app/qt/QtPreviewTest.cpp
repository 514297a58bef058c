// The preview frame of the main window: what both hosts share (PreviewContract.h) over the Qt
// host's frame, and the frame line only Qt's template draws.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <cstdint>

#include "app/qt/QtDialogHost.h"
#include "support/PreviewContract.h"
#include "support/TestImages.h"

// The host's preview frame, read back as the widget paints it.
class CQtPreview {
public:
    bool Show(const std::uint8_t* pData, std::int32_t nLength) {
        return m_host.ShowJpeg(pData, nLength);
    }
    PreviewShot Shot() {
        // The grab paints the frame into a pixmap, so it works whether or not the host is on
        // screen.
        const QImage image = Frame()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        PreviewShot shot{image.width(), image.height(), {}};
        // Rows are the outer loop, so pixel (x, y) lands at index y * width + x: in a frame 64
        // wide, (3, 2) is entry 131.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The mask drops the alpha byte: opaque black reads 0xFF000000 and has to become
                // 0x000000 to equal BLACK.
                shot.pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
            }
        }
        return shot;
    }
    QWidget* Frame() { return m_host.findChild<QWidget*>("IDC_PREVIEW"); }
    CQtDialogHost& Host() { return m_host; }

private:
    CQtDialogHost m_host;
};

INSTANTIATE_TYPED_TEST_SUITE_P(QtHost, PreviewContract, CQtPreview);

namespace {

constexpr std::uint32_t BLACK = 0x000000;

TEST(QtPreviewTest, BeforeAnyPictureTheFrameShowsItsBlackLineOnly) {
    CQtPreview preview;
    const PreviewShot shot = preview.Shot();
    // An empty grab would put nRight at -1 and send the probes below outside the image.
    ASSERT_GT(shot.nWidth, 0);
    const int nRight = shot.nWidth - 1;
    const int nBottom = shot.nHeight - 1;
    const struct {
        int x;
        int y;
    } edges[] = {{0, 0},          {nRight, 0},     {0, nBottom}, {nRight, nBottom},
                 {nRight / 2, 0}, {0, nBottom / 2}};
    for (const auto& edge : edges) {
        EXPECT_EQ(shot.At(edge.x, edge.y), BLACK) << edge.x << "," << edge.y;
    }
    // A frame filled with black would pass all the edge probes, so the middle must differ.
    EXPECT_NE(shot.At(nRight / 2, nBottom / 2), BLACK);
}

TEST(QtPreviewTest, TheLastPictureStaysThroughRepaints) {
    CQtPreview preview;
    const Bytes quadrants = ReadTestImage("quadrants_64x48.jpg");
    ASSERT_TRUE(preview.Show(quadrants.data(), static_cast<std::int32_t>(quadrants.size())));
    CQtDialogHost& host = preview.Host();
    host.show();
    host.hide();
    host.show();
    preview.Frame()->update();
    // update() only queues a paint event; it has to be delivered here for the repaint to happen
    // before the shot is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(CountWrongQuarterPixels(preview.Shot()), 0);
    host.hide();
}

}  // namespace
