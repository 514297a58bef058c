// The preview's decoding and drawing: a stream over the frame in place, JPEG data turned into a
// picture or refused, and the picture drawn stretched and upright.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "PictureTestSupport.h"
#include "app/win32/ComPtr.h"
#include "app/win32/JpegPicture.h"
#include "app/win32/ReadOnlyStream.h"

namespace {

const std::vector<std::uint8_t>& Plasma() {
    static const std::vector<std::uint8_t> data = ReadTestFile(MORAVIK_PLASMA_JPEG);
    return data;
}

const std::vector<std::uint8_t>& Quadrants() {
    static const std::vector<std::uint8_t> data = ReadTestFile(MORAVIK_QUADRANTS_JPEG);
    return data;
}

TEST(ReadOnlyStreamTest, ReadsTheBytesInPlaceSeeksAndReportsItsSize) {
    const std::array<std::uint8_t, 10> bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CComPtr<IStream> pStream(new CReadOnlyStream(bytes.data(), bytes.size()));
    std::array<std::uint8_t, 16> buffer{};
    ULONG nRead = 0;

    ASSERT_EQ(pStream->Read(buffer.data(), 4, &nRead), S_OK);
    EXPECT_EQ(nRead, 4u);
    EXPECT_EQ(buffer[3], 3);

    struct SeekCase {
        LONGLONG nMove;
        DWORD nOrigin;
        HRESULT hr;
        ULONGLONG nPosition;  // after the seek; unchanged when refused
    };
    const SeekCase seeks[] = {
        {2, STREAM_SEEK_CUR, S_OK, 6},     {-3, STREAM_SEEK_END, S_OK, 7},
        {1, STREAM_SEEK_SET, S_OK, 1},     {-2, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 1},
        {5, STREAM_SEEK_END, S_OK, 15},    {-16, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 15},
        {0, 7, STG_E_INVALIDFUNCTION, 15},
    };
    for (const SeekCase& c : seeks) {
        LARGE_INTEGER move;
        move.QuadPart = c.nMove;
        EXPECT_EQ(pStream->Seek(move, c.nOrigin, nullptr), c.hr)
            << c.nMove << " from " << c.nOrigin;
        ULARGE_INTEGER position{};
        pStream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position);
        EXPECT_EQ(position.QuadPart, c.nPosition) << c.nMove << " from " << c.nOrigin;
    }

    // Past the end a read gives nothing; near the end it gives what is left.
    EXPECT_EQ(pStream->Read(buffer.data(), 4, &nRead), S_OK);
    EXPECT_EQ(nRead, 0u);
    LARGE_INTEGER move;
    move.QuadPart = 8;
    pStream->Seek(move, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(pStream->Read(buffer.data(), 16, &nRead), S_OK);
    EXPECT_EQ(nRead, 2u);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[1], 9);

    STATSTG stat{};
    ASSERT_EQ(pStream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, bytes.size());
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
}

TEST(ReadOnlyStreamTest, RefusesEveryChangeAndClonesItsPlace) {
    std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    CComPtr<IStream> pStream(new CReadOnlyStream(bytes.data(), bytes.size()));
    ULONG nWritten = 99;
    EXPECT_EQ(pStream->Write(bytes.data(), 1, &nWritten), STG_E_ACCESSDENIED);
    EXPECT_EQ(nWritten, 0u);
    EXPECT_EQ(pStream->SetSize(ULARGE_INTEGER{}), STG_E_ACCESSDENIED);
    EXPECT_EQ(bytes[0], 1);

    LARGE_INTEGER move;
    move.QuadPart = 3;
    pStream->Seek(move, STREAM_SEEK_SET, nullptr);
    IStream* pRawClone = nullptr;
    ASSERT_EQ(pStream->Clone(&pRawClone), S_OK);
    CComPtr<IStream> pClone(pRawClone);
    std::uint8_t byte = 0;
    ULONG nRead = 0;
    ASSERT_EQ(pClone->Read(&byte, 1, &nRead), S_OK);
    EXPECT_EQ(nRead, 1u);
    EXPECT_EQ(byte, 4);

    IUnknown* pUnknown = nullptr;
    ASSERT_EQ(pStream->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown)), S_OK);
    pUnknown->Release();
    void* pOther = nullptr;
    EXPECT_EQ(pStream->QueryInterface(IID_IPicture, &pOther), E_NOINTERFACE);
    EXPECT_EQ(pOther, nullptr);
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

}  // namespace
