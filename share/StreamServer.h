// The local HTTP server that offers the camera's pictures to other programs: /stream.mjpg (MJPEG),
// /snapshot.jpg, /status.json and a page at /. It runs on a thread of its own and is fed as one
// of the picture's sinks; it never reads a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Outcome.h"
#include "share/StreamOptions.h"

class CStreamServer {
public:
    // Binds and starts the server's thread. Refused, with a line for the user, for an address
    // that is none, a port in use, or an address beyond loopback with no token.
    static OutcomeOf<std::unique_ptr<CStreamServer>> Start(const StreamOptions& options);
    // Stops the thread and closes every connection, in bounded time.
    ~CStreamServer();
    CStreamServer(const CStreamServer&) = delete;
    CStreamServer& operator=(const CStreamServer&) = delete;

    // Any thread; never waits on the network: it keeps a reference and returns.
    void Publish(std::shared_ptr<const std::vector<std::uint8_t>> picture,
                 std::chrono::system_clock::time_point arrived);
    // Any thread.
    void SetStatus(const StreamStatus& status);

    // The port bound (the one chosen for nPort 0).
    std::uint16_t Port() const;
    // The addresses to print at the start: stream, snapshot, status, page; with ?token=... when
    // a token is asked for.
    std::vector<std::string> Urls() const;
    // The stream viewers connected now.
    int Viewers() const;

private:
    struct Parts;
    explicit CStreamServer(std::unique_ptr<Parts> pParts);

    std::unique_ptr<Parts> m_pParts;
};
