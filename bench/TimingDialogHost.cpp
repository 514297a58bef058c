#include "bench/TimingDialogHost.h"

#include <QTimer>
#include <utility>

namespace {
// Enough for the longest run without a reallocation inside the timed path.
constexpr std::size_t RESERVED_RECORDS = 20000;
}  // namespace

CTimingDialogHost::CTimingDialogHost(ShownHandler onShown) : m_onShown(std::move(onShown)) {
    m_shown.reserve(RESERVED_RECORDS);
}

bool CTimingDialogHost::ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) {
    const bool bDrawn = CQtDialogHost::ShowJpeg(pData, nLength);
    m_shown.push_back({std::chrono::steady_clock::now(), nLength});
    if (!m_bClosing && m_onShown(m_shown.back(), m_shown.size() - 1)) {
        m_bClosing = true;
        // Queued, so the drain that showed this image finishes first, as after a user's click.
        QTimer::singleShot(0, this, [this] { close(); });
    }
    return bDrawn;
}
