// The preview frame IDC_PREVIEW: a black-framed static control that, once a picture has come,
// shows the last picture instead, stretched over its whole rectangle, frame line included.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/win32/JpegPicture.h"

// The picture is kept across repaints, so uncovering or restoring the window shows it again.
// Window thread only.
class CPreviewControl {
public:
    CPreviewControl() = default;
    CPreviewControl(const CPreviewControl&) = delete;
    CPreviewControl& operator=(const CPreviewControl&) = delete;
    ~CPreviewControl();

    // Takes over the painting of hwndStatic until it is destroyed or another control is
    // attached. Throws when the control cannot be taken over.
    void Attach(HWND hwndStatic);

    // Decodes the JPEG data in place; when it decodes it becomes the picture and is on screen
    // when the call returns. Data that does not decode changes nothing and gives false.
    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength);

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT nMessage, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR nId, DWORD_PTR pData);
    void Detach();
    void Paint();

    HWND m_hwnd = nullptr;
    CJpegPicture m_picture;
};
