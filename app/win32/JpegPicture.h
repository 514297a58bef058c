// A decoded JPEG image held as its pixels, upright, drawn stretched into a rectangle.
#pragma once

// <windows.h> comes first, the others build on it.
// clang-format off
#include <windows.h>
#include <wincodec.h>
// clang-format on

#include <cstdint>
#include <vector>

#include "app/win32/ComPtr.h"

// Decodes with Windows Imaging Component, which reads baseline and progressive images and the
// EXIF orientation that cameras set instead of turning the pixels.
//
// Needs COM initialised on the calling thread (OleInitialize). One thread at a time.
class CJpegPicture {
public:
    // Decodes the nLength bytes at pData where they lie and, when they are a picture with a
    // size, makes it this picture, turned as its EXIF orientation says. Data that does not
    // decode leaves the picture as it was and gives false.
    bool Load(const std::uint8_t* pData, std::int32_t nLength);

    bool IsEmpty() const { return m_pixels.empty(); }

    // Draws the whole picture, its top row at the top, scaled to fill rect exactly (the aspect
    // ratio is not kept) in the DC's stretch mode. Nothing when empty.
    void Render(HDC hdc, const RECT& rect) const;

private:
    // Made at the first Load and kept: one per picture would cost every frame of a video.
    CComPtr<IWICImagingFactory> m_pFactory;
    UINT m_nWidth = 0;
    UINT m_nHeight = 0;
    std::vector<std::uint32_t> m_pixels;  // rows top down, 0x00RRGGBB
};
