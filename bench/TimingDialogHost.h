// The viewer's real window host, with a stopwatch on the preview: the benchmark's way of seeing
// when each image has been drawn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/QtDialogHost.h"

class CSerialPortList;

struct ShownImage {
    std::chrono::steady_clock::time_point tDrawn;  // when the drawing call returned
    std::int32_t nLength = 0;
};

// Lists the ports of its own port list (a temporary root, so the benchmark never depends on
// what /dev holds), records every ShowJpeg after the real one has drawn, and hands each record
// to onShown; onShown returning true closes the window as its close button does. Window thread
// only, as the host.
class CTimingDialogHost : public CQtDialogHost {
public:
    using ShownHandler = std::function<bool(const ShownImage& image, std::size_t nIndex)>;

    CTimingDialogHost(CSerialPortList& portList, ShownHandler onShown);

    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) override;
    bool ReadSerialPorts(std::vector<std::string>& entries, std::string& strError) override;

    const std::vector<ShownImage>& Shown() const { return m_shown; }

private:
    CSerialPortList& m_portList;
    ShownHandler m_onShown;
    std::vector<ShownImage> m_shown;
    bool m_bClosing = false;
};
