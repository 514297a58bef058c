/*
 * Carries the newest picture and the status from the callers' threads to the server's. Publish
 * replaces the picture under the mutex and posts a wake-up; TellViewers then runs on the
 * io_context and prompts each live viewer, which fetches the picture itself through Newest. A
 * picture replaced before it is fetched is skipped.
 */
#include "share/ViewerHub.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <utility>

#include "share/ViewerSession.h"

// m_rules is built from m_options, so it must stay declared after it.
CViewerHub::CViewerHub(boost::asio::io_context& io, StreamOptions options)
    : m_io(io),
      m_options(std::move(options)),
      m_rules{IsLoopbackAddress(m_options.strAddress), m_options.strToken} {}

void CViewerHub::Publish(std::shared_ptr<const std::vector<std::uint8_t>> picture,
                         std::chrono::system_clock::time_point arrived) {
    {
        std::lock_guard lock(m_mutex);
        // The old number is read before the assignment, so the first picture gets 1.
        m_newest = {std::move(picture), arrived, m_newest.nNumber + 1};
    }
    // Three pictures published before TellViewers runs find false, true, true here, and post once.
    if (!m_bTellPending.exchange(true)) {
        boost::asio::post(m_io, [this] { TellViewers(); });
    }
}

SharedPicture CViewerHub::Newest() const {
    std::lock_guard lock(m_mutex);
    return m_newest;
}

void CViewerHub::SetStatus(const StreamStatus& status) {
    std::lock_guard lock(m_mutex);
    m_status = status;
}

StreamStatus CViewerHub::Status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool CViewerHub::Join(const std::shared_ptr<CViewerSession>& viewer) {
    if (static_cast<int>(m_viewers.size()) >= m_options.nMaxViewers) {
        return false;
    }
    m_viewers.push_back(viewer);
    m_nViewers = static_cast<int>(m_viewers.size());
    return true;
}

void CViewerHub::Leave(const CViewerSession* pViewer) {
    // Called from the viewer's destructor too, when its weak pointer has expired already.
    std::erase_if(m_viewers, [pViewer](const std::weak_ptr<CViewerSession>& viewer) {
        const auto pLive = viewer.lock();
        return !pLive || pLive.get() == pViewer;
    });
    m_nViewers = static_cast<int>(m_viewers.size());
}

void CViewerHub::TellViewers() {
    // Cleared before the loop: a picture published during it posts a new wake-up and is not left
    // untold.
    m_bTellPending = false;
    // A copy: a viewer told may fail and leave.
    const auto viewers = m_viewers;
    for (const auto& viewer : viewers) {
        if (const auto pLive = viewer.lock()) {
            pLive->OnNewPicture();
        }
    }
}
