// The preview's decoding and drawing: what both hosts share (PreviewContract.h) over a
// CJpegPicture drawn into a bitmap, and drawing into a rectangle of a larger device context.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "PictureTestSupport.h"
#include "app/win32/JpegPicture.h"
#include "support/PreviewContract.h"

// A 32-bit top-down bitmap to draw into and read back.
class CPixelCanvas {
public:
    CPixelCanvas(int nWidth, int nHeight) : m_nWidth(nWidth), m_hdc(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = nWidth;
        info.bmiHeader.biHeight = -nHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pBits = nullptr;
        m_hBitmap = CreateDIBSection(m_hdc, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
        m_pPixels = static_cast<const std::uint32_t*>(pBits);
        m_hOld = SelectObject(m_hdc, m_hBitmap);
        RECT all{0, 0, nWidth, nHeight};
        FillRect(m_hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~CPixelCanvas() {
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hdc);
    }
    HDC Dc() const { return m_hdc; }
    std::uint32_t Pixel(int x, int y) const {  // 0x00RRGGBB
        GdiFlush();
        return m_pPixels[y * m_nWidth + x] & 0xFFFFFFu;
    }
    COLORREF At(int x, int y) const {
        const std::uint32_t n = Pixel(x, y);
        return RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    }

private:
    int m_nWidth;
    HDC m_hdc;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    const std::uint32_t* m_pPixels = nullptr;
};

// The picture drawn over the whole of a bitmap, as the preview control draws it over its frame.
// At the plasma's own size: shrunk, Wine's drawing of the progressive plasma strays from the
// baseline one's at single pixels.
class CWin32Preview {
public:
    bool Show(const std::uint8_t* pData, std::int32_t nLength) {
        return m_picture.Load(pData, nLength);
    }
    PreviewShot Shot() const {
        constexpr int WIDTH = 320;
        constexpr int HEIGHT = 240;
        CPixelCanvas canvas(WIDTH, HEIGHT);
        m_picture.Render(canvas.Dc(), RECT{0, 0, WIDTH, HEIGHT});
        PreviewShot shot{WIDTH, HEIGHT, {}};
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                shot.pixels.push_back(canvas.Pixel(x, y));
            }
        }
        return shot;
    }

private:
    CJpegPicture m_picture;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32JpegPicture, PreviewContract, CWin32Preview);

namespace {

const Bytes& Quadrants() {
    static const Bytes data = ReadTestFile(MORAVIK_QUADRANTS_JPEG);
    return data;
}

// Only a device context can show what lies outside the picture's rectangle.
TEST(JpegPictureTest, DrawsUprightAndStretchedToFillTheRectangle) {
    CJpegPicture picture;
    ASSERT_TRUE(picture.Load(Quadrants().data(), static_cast<std::int32_t>(Quadrants().size())));
    // A rectangle of another shape than the 4:3 picture, away from the canvas' origin.
    CPixelCanvas canvas(300, 100);
    const RECT rect{10, 20, 290, 80};
    picture.Render(canvas.Dc(), rect);

    struct Probe {
        int x;
        int y;
        COLORREF expected;
    };
    const Probe probes[] = {
        {12, 22, TOP_LEFT},
        {287, 22, TOP_RIGHT},
        {12, 77, BOTTOM_LEFT},
        {287, 77, BOTTOM_RIGHT},
        {10, 20, TOP_LEFT},
        {289, 79, BOTTOM_RIGHT},
        {9, 50, RGB(255, 255, 255)},
        {290, 50, RGB(255, 255, 255)},  // nothing drawn outside
        {150, 19, RGB(255, 255, 255)},
        {150, 80, RGB(255, 255, 255)},
    };
    for (const Probe& probe : probes) {
        const COLORREF actual = canvas.At(probe.x, probe.y);
        EXPECT_TRUE(IsNear(actual, probe.expected))
            << "at " << probe.x << ", " << probe.y << ": " << Describe(actual) << ", expected "
            << Describe(probe.expected);
    }
}

}  // namespace
