// Hands every picture to the stream server, and the link's status with it.
#pragma once

#include <cstdint>
#include <string>

#include "capture/IPictureSink.h"

class CStreamServer;

// One of the controller's sinks: a picture goes to the server as the camera sent it, shared, and
// the server's /status.json follows the status the front end reads (the title's). Never waits on
// the network. The front end's thread only.
class CStreamSink : public IPictureSink {
public:
    // server outlives the sink.
    explicit CStreamSink(CStreamServer& server) : m_server(server) {}

    SinkReply Take(CompletedPicture& picture) override;
    void Describe(LinkStatus& status) override;

private:
    CStreamServer& m_server;
    std::uint64_t m_nSaved = 0;
    std::uint64_t m_nLost = 0;
};
