// The window's preview frame as the frame preview draws on it.
#pragma once

#include <cstdint>

class IPreviewSurface {
public:
    virtual ~IPreviewSurface() = default;

    // Decodes the JPEG data at pData in place (no copy) and, when it decodes, makes it the
    // picture of the preview frame, stretched to fill the frame's whole rectangle (its black
    // line included), and repaints so it is on screen when the call returns. Data that does not
    // decode changes nothing and gives false. Window thread only.
    virtual bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) = 0;
};
