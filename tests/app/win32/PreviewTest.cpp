// The preview's decoding and drawing: JPEG data turned into a picture or refused, and the
// picture drawn stretched and upright, as its EXIF orientation says.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "PictureTestSupport.h"
#include "app/win32/JpegPicture.h"
#include "support/TestImages.h"

namespace {

const std::vector<std::uint8_t>& Plasma() {
    static const std::vector<std::uint8_t> data = ReadTestFile(MORAVIK_PLASMA_JPEG);
    return data;
}

const std::vector<std::uint8_t>& Quadrants() {
    static const std::vector<std::uint8_t> data = ReadTestFile(MORAVIK_QUADRANTS_JPEG);
    return data;
}

TEST(JpegPictureTest, DecodesARealFrame) {
    CJpegPicture picture;
    const std::vector<std::uint8_t>& data = Plasma();
    ASSERT_FALSE(data.empty()) << MORAVIK_PLASMA_JPEG;
    EXPECT_TRUE(picture.Load(data.data(), static_cast<std::int32_t>(data.size())));
    EXPECT_FALSE(picture.IsEmpty());
}

TEST(JpegPictureTest, RefusesDataThatIsNoPictureAndKeepsThePreviousOne) {
    const std::vector<std::uint8_t>& data = Plasma();
    const std::vector<std::uint8_t> cutShort(data.begin(), data.begin() + data.size() / 2);
    std::vector<std::uint8_t> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    const std::vector<std::uint8_t> markersOnly{0xFF, 0xD8, 0xFF, 0xD9};
    struct Case {
        const char* pszWhat;
        const std::uint8_t* pData;
        std::int32_t nLength;
    };
    const Case cases[] = {
        {"cut short", cutShort.data(), static_cast<std::int32_t>(cutShort.size())},
        {"garbage", garbage.data(), static_cast<std::int32_t>(garbage.size())},
        {"start and end markers only", markersOnly.data(), 4},
        {"empty", data.data(), 0},
        {"negative length", data.data(), -1},
    };
    for (const Case& c : cases) {
        CJpegPicture empty;
        EXPECT_FALSE(empty.Load(c.pData, c.nLength)) << c.pszWhat;
        EXPECT_TRUE(empty.IsEmpty()) << c.pszWhat;
    }

    // A refused frame leaves the last picture in place.
    CJpegPicture picture;
    ASSERT_TRUE(picture.Load(Quadrants().data(), static_cast<std::int32_t>(Quadrants().size())));
    EXPECT_FALSE(picture.Load(garbage.data(), static_cast<std::int32_t>(garbage.size())));
    EXPECT_FALSE(picture.IsEmpty());
}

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
    COLORREF At(int x, int y) const {
        GdiFlush();
        const std::uint32_t n = m_pPixels[y * m_nWidth + x];  // 0x00RRGGBB
        return RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    }

private:
    int m_nWidth;
    HDC m_hdc;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    const std::uint32_t* m_pPixels = nullptr;
};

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

struct Corners {
    COLORREF topLeft;
    COLORREF topRight;
    COLORREF bottomLeft;
    COLORREF bottomRight;
};

// The picture drawn into a rectangle of another shape than its own, read at its four corners.
Corners DrawnCorners(const CJpegPicture& picture) {
    CPixelCanvas canvas(300, 100);
    picture.Render(canvas.Dc(), RECT{10, 20, 290, 80});
    return {canvas.At(12, 22), canvas.At(287, 22), canvas.At(12, 77), canvas.At(287, 77)};
}

TEST(JpegPictureTest, TurnsAndFlipsThePictureAsItsExifOrientationSays) {
    constexpr COLORREF R = TOP_LEFT;
    constexpr COLORREF G = TOP_RIGHT;
    constexpr COLORREF B = BOTTOM_LEFT;
    constexpr COLORREF Y = BOTTOM_RIGHT;
    struct Case {
        std::uint16_t nOrientation;
        bool bLittleEndian;
        Corners expected;
    };
    const Case cases[] = {
        {1, false, {R, G, B, Y}},  // upright
        {2, false, {G, R, Y, B}},  // mirrored left to right
        {3, false, {Y, B, G, R}},  // half a turn
        {4, false, {B, Y, R, G}},  // mirrored top to bottom
        {5, false, {R, B, G, Y}},  // mirrored along the main diagonal
        {6, false, {B, R, Y, G}},  // a quarter turn clockwise
        {7, false, {Y, G, B, R}},  // mirrored along the other diagonal
        {8, false, {G, Y, R, B}},  // a quarter turn anticlockwise
        {0, false, {R, G, B, Y}},  // values outside 1 to 8 mean nothing: upright
        {9, false, {R, G, B, Y}},
        // The same in a little-endian block.
        {6, true, {B, R, Y, G}},
        {7, true, {Y, G, B, R}},
    };
    for (const Case& c : cases) {
        const Bytes data = WithExifOrientation(Quadrants(), c.nOrientation, c.bLittleEndian);
        CJpegPicture picture;
        ASSERT_TRUE(picture.Load(data.data(), static_cast<std::int32_t>(data.size())))
            << c.nOrientation << (c.bLittleEndian ? " II" : " MM");
        const Corners actual = DrawnCorners(picture);
        const std::pair<COLORREF, COLORREF> corners[] = {
            {actual.topLeft, c.expected.topLeft},
            {actual.topRight, c.expected.topRight},
            {actual.bottomLeft, c.expected.bottomLeft},
            {actual.bottomRight, c.expected.bottomRight},
        };
        const char* const names[] = {"top left", "top right", "bottom left", "bottom right"};
        for (std::size_t i = 0; i < std::size(corners); ++i) {
            EXPECT_TRUE(IsNear(corners[i].first, corners[i].second))
                << "orientation " << c.nOrientation << (c.bLittleEndian ? " II, " : " MM, ")
                << names[i] << ": " << Describe(corners[i].first) << ", expected "
                << Describe(corners[i].second);
        }
    }
}

// A block that is no TIFF structure, or whose numbers point outside it, is read as no
// orientation: the picture, upright.
TEST(JpegPictureTest, DrawsUprightWhenTheOrientationCannotBeRead) {
    // Past FF D8, the segment's marker and length, "Exif" and two zeros: the TIFF header.
    constexpr std::size_t TIFF = 2 + 4 + 6;
    struct Case {
        const char* pszWhat;
        std::size_t nAt;
        std::uint8_t nByte;
    };
    const Case cases[] = {
        {"first IFD past the end", TIFF + 4, 0xFF},
        {"no TIFF byte order", TIFF, 'X'},
    };
    for (const Case& c : cases) {
        Bytes data = WithExifOrientation(Quadrants(), 6);
        data[c.nAt] = c.nByte;
        CJpegPicture picture;
        ASSERT_TRUE(picture.Load(data.data(), static_cast<std::int32_t>(data.size()))) << c.pszWhat;
        const Corners actual = DrawnCorners(picture);
        EXPECT_TRUE(IsNear(actual.topLeft, TOP_LEFT))
            << c.pszWhat << ": " << Describe(actual.topLeft);
        EXPECT_TRUE(IsNear(actual.bottomRight, BOTTOM_RIGHT))
            << c.pszWhat << ": " << Describe(actual.bottomRight);
    }
}

// A progressive image comes in several scans over the whole picture: drawn, it must match the
// same picture coded in one scan.
TEST(JpegPictureTest, DrawsAProgressiveImageAsItsBaselineTwin) {
    const Bytes progressive = ReadTestImage("plasma_320x240_progressive.jpg");
    ASSERT_FALSE(progressive.empty());
    CJpegPicture baseline;
    CJpegPicture picture;
    ASSERT_TRUE(baseline.Load(Plasma().data(), static_cast<std::int32_t>(Plasma().size())));
    ASSERT_TRUE(picture.Load(progressive.data(), static_cast<std::int32_t>(progressive.size())));
    CPixelCanvas expected(320, 240);
    CPixelCanvas actual(320, 240);
    baseline.Render(expected.Dc(), RECT{0, 0, 320, 240});
    picture.Render(actual.Dc(), RECT{0, 0, 320, 240});
    for (int y = 5; y < 240; y += 23) {
        for (int x = 7; x < 320; x += 29) {
            EXPECT_TRUE(IsNear(actual.At(x, y), expected.At(x, y)))
                << "at " << x << ", " << y << ": " << Describe(actual.At(x, y)) << ", expected "
                << Describe(expected.At(x, y));
        }
    }
}

}  // namespace
