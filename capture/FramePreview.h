// Shows each completed frame in the window's preview frame.
#pragma once

#include <cstdint>

class IPreviewSurface;

// Hands the frame, in place, to the window's preview for decoding and drawing. An empty frame
// or data that does not decode draws nothing and leaves the last picture. Window thread only.
class CFramePreview {
public:
    // Returns true always; drawing failures are not errors of the capture.
    bool ShowFrame(IPreviewSurface* pWindow, const std::uint8_t* bytes, std::int32_t length);
};
