/*
 * Paints a decoded picture over a static control by subclassing its window. Attach installs
 * SubclassProc with this object as its data; ShowJpeg loads a picture and forces a repaint, which
 * comes back through SubclassProc to Paint. Until a picture has loaded, WM_PAINT goes on to the
 * control itself. The window holds a bare pointer to this object, so Detach must run before the
 * object goes.
 */
#include "app/win32/PreviewControl.h"

#include <commctrl.h>

#include "app/win32/Win32Error.h"

namespace {
constexpr UINT_PTR SUBCLASS_ID = 1;
}

CPreviewControl::~CPreviewControl() {
    Detach();
}

void CPreviewControl::Attach(HWND hwndStatic) {
    Detach();
    if (!SetWindowSubclass(hwndStatic, &CPreviewControl::SubclassProc, SUBCLASS_ID,
                           reinterpret_cast<DWORD_PTR>(this))) {
        throw LastError("SetWindowSubclass");
    }
    m_hwnd = hwndStatic;
}

void CPreviewControl::Detach() {
    if (m_hwnd != nullptr) {
        RemoveWindowSubclass(m_hwnd, &CPreviewControl::SubclassProc, SUBCLASS_ID);
        m_hwnd = nullptr;
    }
}

bool CPreviewControl::ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) {
    if (!m_picture.Load(pData, nLength)) {
        return false;
    }
    if (m_hwnd != nullptr) {
        InvalidateRect(m_hwnd, nullptr, FALSE);  // the picture covers all of it
        // Has WM_PAINT handled now, not when the message queue runs empty, so the new picture is
        // drawn before ShowJpeg returns.
        UpdateWindow(m_hwnd);
    }
    return true;
}

LRESULT CALLBACK CPreviewControl::SubclassProc(HWND hwnd, UINT nMessage, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR /*nId*/, DWORD_PTR pData) {
    auto* pThis = reinterpret_cast<CPreviewControl*>(pData);
    if (nMessage == WM_PAINT && !pThis->m_picture.IsEmpty()) {
        pThis->Paint();
        return 0;
    }
    if (nMessage == WM_NCDESTROY) {
        // The window is going: Detach clears m_hwnd so that later calls do not use a dead handle,
        // and the message still goes on below.
        pThis->Detach();
    }
    return DefSubclassProc(hwnd, nMessage, wParam, lParam);
}

void CPreviewControl::Paint() {
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hwnd, &paint);
    if (hdc != nullptr) {
        RECT rect;
        GetClientRect(m_hwnd, &rect);
        // A picture shrunk in the default mode drops whole rows and columns and looks jagged;
        // HALFTONE averages them (and needs the brush origin set after it).
        SetStretchBltMode(hdc, HALFTONE);
        SetBrushOrgEx(hdc, 0, 0, nullptr);
        m_picture.Render(hdc, rect);
    }
    EndPaint(m_hwnd, &paint);
}
