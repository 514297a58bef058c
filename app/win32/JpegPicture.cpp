#include "app/win32/JpegPicture.h"

#include <utility>

#include "app/win32/ReadOnlyStream.h"

namespace {
// Wine hands back a picture for some data that holds none (an empty stream among them): only
// a bitmap with an area counts.
bool IsBitmapWithArea(IPicture& picture) {
    SHORT nType = PICTYPE_UNINITIALIZED;
    OLE_XSIZE_HIMETRIC nWidth = 0;
    OLE_YSIZE_HIMETRIC nHeight = 0;
    return SUCCEEDED(picture.get_Type(&nType)) && nType == PICTYPE_BITMAP &&
           SUCCEEDED(picture.get_Width(&nWidth)) && SUCCEEDED(picture.get_Height(&nHeight)) &&
           nWidth > 0 && nHeight > 0;
}
}  // namespace

bool CJpegPicture::Load(const std::uint8_t* pData, std::int32_t nLength) {
    if (pData == nullptr || nLength <= 0) {
        return false;
    }
    CComPtr<IStream> pStream(new CReadOnlyStream(pData, static_cast<std::uint64_t>(nLength)));
    void* pLoaded = nullptr;
    // A size of 0: the decoder takes the whole stream.
    const HRESULT hr = OleLoadPicture(pStream.get(), 0, FALSE, IID_IPicture, &pLoaded);
    if (FAILED(hr) || pLoaded == nullptr) {
        return false;
    }
    CComPtr<IPicture> pPicture(static_cast<IPicture*>(pLoaded));
    if (!IsBitmapWithArea(*pPicture)) {
        return false;
    }
    m_pPicture = std::move(pPicture);
    return true;
}

// The picture's size is in HIMETRIC, whose y axis points up: the source starts at the height
// and runs a negative height, so the first row lands at the top.
void CJpegPicture::Render(HDC hdc, const RECT& rect) const {
    if (m_pPicture == nullptr) {
        return;
    }
    OLE_XSIZE_HIMETRIC nWidth = 0;
    OLE_YSIZE_HIMETRIC nHeight = 0;
    m_pPicture->get_Width(&nWidth);
    m_pPicture->get_Height(&nHeight);
    // A failed drawing leaves the rectangle as it was; the next frame or repaint tries again.
    m_pPicture->Render(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0,
                       nHeight, nWidth, -nHeight, nullptr);
}
