// A decoded JPEG image held as an OLE picture, drawn stretched into a rectangle.
#pragma once

// <windows.h> comes first, the others build on it.
// clang-format off
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
// clang-format on

#include <cstdint>

#include "app/win32/ComPtr.h"

// Needs COM initialised on the calling thread (OleInitialize). One thread at a time.
class CJpegPicture {
public:
    // Decodes the nLength bytes at pData where they lie and, when they are a picture with a
    // size, makes it this picture. Data that does not decode leaves the picture as it was and
    // gives false.
    bool Load(const std::uint8_t* pData, std::int32_t nLength);

    bool IsEmpty() const { return m_pPicture == nullptr; }

    // Draws the whole picture, its top row at the top, scaled to fill rect exactly (the aspect
    // ratio is not kept). Nothing when empty.
    void Render(HDC hdc, const RECT& rect) const;

private:
    CComPtr<IPicture> m_pPicture;
};
