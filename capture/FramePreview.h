// Shows each completed frame in the window's preview frame.
#pragma once

#include <cstdint>

class IPreviewSurface;

// Hands the frame, in place, to the window's preview for decoding and drawing. Front end's
// thread only.
//
// A refused picture (data the surface cannot decode, such as a frame cut short or garbage that
// happened to lie between FF D8 and FF D9) is not an error of the capture: it draws nothing,
// leaves the last picture on screen and shows no message, and the controller saves the frame all
// the same, byte for byte, so nothing the camera sent is lost. An empty frame draws nothing
// either.
class CFramePreview {
public:
    // Nothing when pSurface is null (the headless program shows nothing).
    void ShowFrame(IPreviewSurface* pSurface, const std::uint8_t* bytes, std::int32_t length);
};
