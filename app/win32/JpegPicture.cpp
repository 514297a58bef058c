/*
 * Decodes a JPEG through Windows Imaging Component into 32-bit pixels, turns them upright and
 * draws them with GDI. Load chains stream, decoder, frame and converter, copies the converted
 * pixels out, and has Upright rearrange them by the orientation that OrientationOf finds. The
 * members that hold the picture are assigned only after the last step that can report failure, so
 * Render keeps drawing the earlier picture when a Load fails. The imaging factory is the one COM
 * object that stays from one Load to the next.
 */
#include "app/win32/JpegPicture.h"

#include <propidl.h>

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "capture/ExifOrientation.h"

namespace {

// Takes over the reference the caller got from COM without adding one, so p must not be released
// elsewhere.
template <class T>
CComPtr<T> Own(T* p) {
    return CComPtr<T>(p);
}

// The orientation tag as WIC reads it, else as the image's own bytes hold it: Wine's decoder
// gives a JPEG frame no metadata.
std::uint16_t OrientationOf(IWICBitmapFrameDecode& frame, const std::uint8_t* pData,
                            std::size_t nLength) {
    IWICMetadataQueryReader* pRawReader = nullptr;
    if (SUCCEEDED(frame.GetMetadataQueryReader(&pRawReader)) && pRawReader != nullptr) {
        const CComPtr<IWICMetadataQueryReader> pReader = Own(pRawReader);
        PROPVARIANT value;
        PropVariantInit(&value);
        std::uint16_t nOrientation = 0;
        // 274 is the EXIF orientation tag, an unsigned 16-bit value. A missing tag or one of
        // another type leaves 0, which sends the search on to the raw bytes below.
        if (SUCCEEDED(pReader->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value)) &&
            value.vt == VT_UI2) {
            nOrientation = value.uiVal;
        }
        // PropVariantInit made the value empty, so clearing it is right after a failed query too.
        PropVariantClear(&value);
        if (nOrientation != 0) {
            return nOrientation;
        }
    }
    return ReadExifOrientation(std::span<const std::uint8_t>(pData, nLength));
}

struct CPixels {
    UINT nWidth = 0;
    UINT nHeight = 0;
    std::vector<std::uint32_t> rows;  // top down
};

// The picture as its EXIF orientation says to draw it: 1 is upright, 2 to 8 the flips and
// quarter turns that make it upright; other values mean upright. Done on the pixels here
// because Wine's IWICBitmapFlipRotator neither mirrors left to right nor turns.
CPixels Upright(CPixels source, std::uint16_t nOrientation) {
    if (nOrientation < 2 || nOrientation > 8) {
        return source;
    }
    // 5 to 8 swap the axes; then each source axis may run backwards.
    const bool bSwap = nOrientation >= 5;
    const bool bBackX =
        nOrientation == 2 || nOrientation == 3 || nOrientation == 7 || nOrientation == 8;
    const bool bBackY =
        nOrientation == 3 || nOrientation == 4 || nOrientation == 6 || nOrientation == 7;
    CPixels upright;
    upright.nWidth = bSwap ? source.nHeight : source.nWidth;
    upright.nHeight = bSwap ? source.nWidth : source.nHeight;
    upright.rows.resize(source.rows.size());
    std::size_t nAt = 0;
    for (UINT y = 0; y < upright.nHeight; ++y) {
        for (UINT x = 0; x < upright.nWidth; ++x) {
            // x and y walk the upright picture; nX and nY become the source pixel that belongs
            // there. With orientation 6 and a source 3 wide and 2 high, the result is 2 wide and 3
            // high, and its top left pixel has nX = 0 and nY = 2 - 1 - 0 = 1: index 1 * 3 + 0 = 3,
            // the source's bottom left.
            UINT nX = bSwap ? y : x;
            UINT nY = bSwap ? x : y;
            nX = bBackX ? source.nWidth - 1 - nX : nX;
            nY = bBackY ? source.nHeight - 1 - nY : nY;
            upright.rows[nAt++] = source.rows[static_cast<std::size_t>(nY) * source.nWidth + nX];
        }
    }
    return upright;
}

}  // namespace

bool CJpegPicture::Load(const std::uint8_t* pData, std::int32_t nLength) {
    if (pData == nullptr || nLength <= 0) {
        return false;
    }
    if (m_pFactory == nullptr) {
        IWICImagingFactory* pRawFactory = nullptr;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&pRawFactory)))) {
            return false;
        }
        m_pFactory = Own(pRawFactory);
    }

    IWICStream* pRawStream = nullptr;
    if (FAILED(m_pFactory->CreateStream(&pRawStream))) {
        return false;
    }
    const CComPtr<IWICStream> pStream = Own(pRawStream);
    // The stream reads the frame in place and never writes to it.
    if (FAILED(
            pStream->InitializeFromMemory(const_cast<BYTE*>(pData), static_cast<DWORD>(nLength)))) {
        return false;
    }
    IWICBitmapDecoder* pRawDecoder = nullptr;
    if (FAILED(m_pFactory->CreateDecoderFromStream(pStream.get(), nullptr,
                                                   WICDecodeMetadataCacheOnDemand, &pRawDecoder))) {
        return false;
    }
    const CComPtr<IWICBitmapDecoder> pDecoder = Own(pRawDecoder);
    IWICBitmapFrameDecode* pRawFrame = nullptr;
    if (FAILED(pDecoder->GetFrame(0, &pRawFrame))) {
        return false;
    }
    const CComPtr<IWICBitmapFrameDecode> pFrame = Own(pRawFrame);

    IWICFormatConverter* pRawConverter = nullptr;
    if (FAILED(m_pFactory->CreateFormatConverter(&pRawConverter))) {
        return false;
    }
    const CComPtr<IWICFormatConverter> pConverter = Own(pRawConverter);
    // Whatever colour layout the frame has, the pixels come out at four bytes each, the layout
    // Render describes to GDI.
    if (FAILED(pConverter->Initialize(pFrame.get(), GUID_WICPixelFormat32bppBGR,
                                      WICBitmapDitherTypeNone, nullptr, 0.0,
                                      WICBitmapPaletteTypeCustom))) {
        return false;
    }

    CPixels pixels;
    // Width times height times 4 must fit in a LONG, so the casts to UINT below lose nothing.
    // Dividing keeps the test itself from overflowing, and a height of 0 is ruled out before it
    // divides. A height of 3000 allows a width of up to 178956.
    if (FAILED(pConverter->GetSize(&pixels.nWidth, &pixels.nHeight)) || pixels.nWidth == 0 ||
        pixels.nHeight == 0 ||
        pixels.nWidth > static_cast<UINT>(std::numeric_limits<LONG>::max()) / 4 / pixels.nHeight) {
        return false;
    }
    pixels.rows.resize(static_cast<std::size_t>(pixels.nWidth) * pixels.nHeight);
    // The null rectangle means the whole picture. Rows of 4-byte pixels need no padding, so they
    // lie end to end.
    if (FAILED(pConverter->CopyPixels(nullptr, pixels.nWidth * 4,
                                      static_cast<UINT>(pixels.rows.size() * 4),
                                      reinterpret_cast<BYTE*>(pixels.rows.data())))) {
        return false;
    }
    // OrientationOf reads the frame and the raw bytes, not pixels, so it does not matter which
    // argument is evaluated first.
    pixels = Upright(std::move(pixels),
                     OrientationOf(*pFrame, pData, static_cast<std::size_t>(nLength)));
    m_nWidth = pixels.nWidth;
    m_nHeight = pixels.nHeight;
    m_pixels = std::move(pixels.rows);
    return true;
}

void CJpegPicture::Render(HDC hdc, const RECT& rect) const {
    if (m_pixels.empty()) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(m_nWidth);
    info.bmiHeader.biHeight = -static_cast<LONG>(m_nHeight);  // negative: top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // A failed drawing leaves the rectangle as it was; the next frame or repaint tries again.
    StretchDIBits(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0,
                  static_cast<int>(m_nWidth), static_cast<int>(m_nHeight), m_pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}
