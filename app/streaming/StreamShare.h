// The viewer's share of the camera: the stream server while the user shares, fed as one of the
// picture's sinks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/streaming/StreamAccess.h"
#include "capture/IPictureSink.h"
#include "share/StreamSink.h"
#include "ui/IStreamShare.h"

class CStreamServer;
class ISettings;

// main wires it once as a sink, after the store so that the status counts what was saved; while
// nothing is shared it passes pictures over. Stopping destroys the server, which closes every
// viewer's connection. The window thread only; settings (which keep the token) outlives it.
class CStreamShare : public IStreamShare, public IPictureSink {
public:
    // pLines (standard error) gets the addresses each time sharing starts; nullptr: nowhere.
    CStreamShare(ISettings& settings, std::FILE* pLines);
    ~CStreamShare() override;
    CStreamShare(const CStreamShare&) = delete;
    CStreamShare& operator=(const CStreamShare&) = delete;

    OutcomeOf<std::vector<std::string>> Start(const std::string& strListen) override;
    void Stop() override;
    bool IsSharing() const override { return m_pServer != nullptr; }

    SinkReply Take(CompletedPicture& picture) override;
    void Describe(LinkStatus& status) override;

    // The port bound while sharing (the one chosen for port 0); 0 when not sharing.
    std::uint16_t Port() const;

private:
    CStreamAccess m_access;
    std::FILE* m_pLines;
    std::unique_ptr<CStreamServer> m_pServer;
    std::optional<CStreamSink> m_sink;  // over m_pServer, while there is one
};
