/*
 * Counts pictures as they pass to the server; the counts wait here until the next Describe, which
 * joins them with the link's own figures into one status for the server.
 */
#include "share/StreamSink.h"

#include <chrono>

#include "share/StreamServer.h"

namespace {

std::string StateText(const LinkStatus& status) {
    switch (status.state) {
        case ELinkState::Closed:
            return "closed";
        case ELinkState::Connecting:
            return "connecting";
        case ELinkState::Open:
            // A camera can be silent while its port is open, so bCameraSilent matters in this
            // state alone.
            return status.bCameraSilent ? "not answering" : "open";
        case ELinkState::Lost:
        case ELinkState::Reconnecting:
            return "lost";
    }
    return "closed";
}

}  // namespace

SinkReply CStreamSink::Take(CompletedPicture& picture) {
    m_nSaved += picture.saved ? 1 : 0;
    m_nLost += picture.nCutImages;
    m_server.Publish(picture.pBytes, picture.wallClock);
    return {};
}

void CStreamSink::Describe(LinkStatus& status) {
    StreamStatus shown;
    shown.strPort = status.strPort;
    shown.strState = StateText(status);
    shown.dImagesPerSecond = status.rates.dImagesPerSecond;
    shown.dBytesPerSecond = status.rates.dBytesPerSecond;
    shown.nSaved = m_nSaved;
    shown.nDamaged = status.nDamagedImages;
    shown.nLost = m_nLost;
    m_server.SetStatus(shown);
    // This one figure goes the other way, from the server back into the caller's status.
    status.nViewers = m_server.Viewers();
}
