#include "ui/LinkStatusText.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "res/Strings.h"

namespace {

std::string PortName(std::int32_t nPort) {
    return "COM" + std::to_string(nPort);
}

// One decimal for images, whole kilobytes for bytes: steady enough to read while it changes.
std::string RatesText(const LinkRates& rates) {
    char szImages[32];
    std::snprintf(szImages, sizeof(szImages), "%.1f", rates.dImagesPerSecond);
    const long nKilobytes = std::lround(rates.dBytesPerSecond / 1000.0);
    return std::string(" - ") + szImages + STR_IMAGES_PER_SECOND + std::to_string(nKilobytes) +
           STR_KB_PER_SECOND;
}

}  // namespace

std::string WindowTitle(const LinkStatus& status) {
    const std::string strCaption = STR_MAIN_CAPTION;
    const std::string strPort = PortName(status.nPort);
    switch (status.state) {
        case ELinkState::Closed:
            return strCaption;
        case ELinkState::Connecting:
            return strCaption + STR_CONNECTING_TO + strPort;
        case ELinkState::Open: {
            const std::string strOpen = strCaption + " - " + strPort + STR_LINK_OPEN;
            if (!status.bVideo) {
                return strOpen;
            }
            return strOpen + (status.bCameraSilent ? STR_CAMERA_SILENT : RatesText(status.rates));
        }
        case ELinkState::Lost:
            return strCaption + " - " + strPort + STR_LINK_LOST + STR_RECONNECTING_AT +
                   ClockText(status.nextAttempt);
        case ELinkState::Reconnecting:
            return strCaption + " - " + strPort + STR_LINK_LOST + STR_RECONNECTING_NOW;
    }
    return strCaption;
}

// The window thread alone formats times, so localtime's shared result is safe here.
std::string ClockText(std::chrono::system_clock::time_point when) {
    const std::time_t nTime = std::chrono::system_clock::to_time_t(when);
    const std::tm* pLocal = std::localtime(&nTime);
    char szText[16] = "";
    if (pLocal == nullptr || std::strftime(szText, sizeof(szText), "%H:%M:%S", pLocal) == 0) {
        return "?";
    }
    return szText;
}
