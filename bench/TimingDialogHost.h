// The viewer's real window host, with a stopwatch on the preview: the benchmark's way of seeing
// when each image has been drawn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/qt/QtDialogHost.h"

struct ShownImage {
    std::chrono::steady_clock::time_point tDrawn;  // when the drawing call returned
    std::int32_t nLength = 0;
};

// Records every ShowJpeg after the real one has drawn, and hands each record to onShown; onShown
// returning true closes the window as its close button does. Window thread only, as the host.
class CTimingDialogHost : public CQtDialogHost {
public:
    using ShownHandler = std::function<bool(const ShownImage& image, std::size_t nIndex)>;

    explicit CTimingDialogHost(ShownHandler onShown);

    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) override;

    const std::vector<ShownImage>& Shown() const { return m_shown; }

private:
    ShownHandler m_onShown;
    std::vector<ShownImage> m_shown;
    bool m_bClosing = false;
};
