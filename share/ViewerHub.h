// What the server's connections share: the newest picture, the link's status and the stream
// viewers to tell when a picture comes. Publish, Newest, SetStatus, Status and Viewers may be
// called from any thread; Join, Leave and what they tell run on the server's thread.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "share/RequestRules.h"
#include "share/StreamOptions.h"

// A picture as it was handed in: shared, never changed. nNumber counts pictures from 1; 0 means
// there is none yet.
struct SharedPicture {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::chrono::system_clock::time_point arrived;
    std::uint64_t nNumber = 0;
};

class CViewerSession;

class CViewerHub {
public:
    CViewerHub(boost::asio::io_context& io, StreamOptions options);

    const StreamOptions& Options() const { return m_options; }
    const AccessRules& Rules() const { return m_rules; }

    // Keeps the picture as the newest and has the server's thread tell the stream viewers; one
    // wake-up waits at most, however fast pictures come.
    void Publish(std::shared_ptr<const std::vector<std::uint8_t>> picture,
                 std::chrono::system_clock::time_point arrived);
    SharedPicture Newest() const;

    void SetStatus(const StreamStatus& status);
    StreamStatus Status() const;

    int Viewers() const { return m_nViewers.load(); }

    // A stream viewer comes (false when there are Options().nMaxViewers already) and goes.
    bool Join(const std::shared_ptr<CViewerSession>& viewer);
    void Leave(const CViewerSession* pViewer);

private:
    void TellViewers();

    boost::asio::io_context& m_io;
    const StreamOptions m_options;
    const AccessRules m_rules;

    mutable std::mutex m_mutex;  // the picture and the status
    SharedPicture m_newest;
    StreamStatus m_status;
    std::atomic<bool> m_bTellPending{false};

    std::vector<std::weak_ptr<CViewerSession>> m_viewers;  // the server's thread alone
    std::atomic<int> m_nViewers{0};
};
