#include "ui/LinkStatusText.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "res/Strings.h"

namespace {

// One decimal for images, whole kilobytes for bytes: steady enough to read while it changes.
std::string RatesText(const LinkRates& rates) {
    char szImages[32];
    std::snprintf(szImages, sizeof(szImages), "%.1f", rates.dImagesPerSecond);
    const long nKilobytes = std::lround(rates.dBytesPerSecond / 1000.0);
    return std::string(": ") + szImages + STR_IMAGES_PER_SECOND + std::to_string(nKilobytes) +
           STR_KB_PER_SECOND;
}

// Images the line damaged are no secret: the user sees that pictures are missing, and why.
std::string DamageText(const LinkStatus& status) {
    const bool bShown = status.nDamagedImages > 0 && status.state != ELinkState::Closed;
    return bShown ? ", " + std::to_string(status.nDamagedImages) + STR_DAMAGED : std::string();
}

// The port and its state, without the caption.
std::string StateText(const LinkStatus& status) {
    const std::string& strPort = status.strPort;
    switch (status.state) {
        case ELinkState::Closed:
            return {};
        case ELinkState::Connecting:
            return STR_CONNECTING_TO + strPort;
        case ELinkState::Open:
            if (status.bCameraSilent) {
                return strPort + STR_CAMERA_SILENT;
            }
            return strPort + (status.bVideo ? RatesText(status.rates) : STR_LINK_OPEN);
        case ELinkState::Lost:
            return strPort + STR_LINK_LOST_RETRY_AT + ClockText(status.nextAttempt);
        case ELinkState::Reconnecting:
            return strPort + STR_LINK_LOST_RECONNECTING;
    }
    return {};
}

// Said while the camera is shared, with no viewer too, so the user sees the share is on.
std::string SharedText(int nViewers) {
    return STR_SHARED + std::to_string(nViewers) + (nViewers == 1 ? STR_VIEWER : STR_VIEWERS);
}

}  // namespace

// The window is as narrow as its template: a title bar holds about thirty characters, so the
// state stands alone while there is one, and the caption comes back when the port is closed.
std::string WindowTitle(const LinkStatus& status) {
    const std::string strState = StateText(status);
    const std::string strLine = status.strLineNote.empty() ? std::string() : STR_LINE_NOT_SET;
    const std::string strTitle =
        strState.empty() ? std::string(STR_MAIN_CAPTION) : strState + strLine + DamageText(status);
    const std::string strRecording =
        status.recording ? strTitle + STR_RECORDING + LengthText(*status.recording) : strTitle;
    return status.nViewers ? strRecording + SharedText(*status.nViewers) : strRecording;
}

std::string LengthText(std::chrono::steady_clock::duration length) {
    const auto nSeconds = std::chrono::duration_cast<std::chrono::seconds>(length).count();
    char szText[32];
    if (nSeconds >= 3600) {
        std::snprintf(
            szText, sizeof(szText), "%lld:%02lld:%02lld", static_cast<long long>(nSeconds / 3600),
            static_cast<long long>(nSeconds / 60 % 60), static_cast<long long>(nSeconds % 60));
    } else {
        std::snprintf(szText, sizeof(szText), "%lld:%02lld", static_cast<long long>(nSeconds / 60),
                      static_cast<long long>(nSeconds % 60));
    }
    return szText;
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
