/*
 * Runs the stream server while the user shares and passes completed pictures to it through a sink.
 * Start goes from the listen text to an address, to options with their token, to a running server;
 * the first step that fails ends it and its failure is returned. Take, Describe and Port test the
 * sink or the server first, so they may be called while nothing is shared.
 */
#include "app/streaming/StreamShare.h"

#include <utility>

#include "share/ListenAddress.h"
#include "share/StreamServer.h"

CStreamShare::CStreamShare(ISettings& settings, std::FILE* pLines)
    : m_access(settings), m_pLines(pLines) {}

CStreamShare::~CStreamShare() {
    Stop();
}

OutcomeOf<std::vector<std::string>> CStreamShare::Start(const std::string& strListen) {
    // The old server goes first, so a failed Start leaves nothing shared, even if sharing was on
    // before.
    Stop();
    const OutcomeOf<ListenAddress> where = ParseListenAddress(strListen);
    if (!where) {
        return where.Failure();
    }
    const OutcomeOf<StreamOptions> options = m_access.OptionsFor(*where);
    if (!options) {
        return options.Failure();
    }
    OutcomeOf<std::unique_ptr<CStreamServer>> started = CStreamServer::Start(*options);
    if (!started) {
        return started.Failure();
    }
    m_pServer = std::move(*started);
    m_sink.emplace(*m_pServer);
    std::vector<std::string> urls = m_pServer->Urls();
    if (m_pLines != nullptr) {
        for (const std::string& strUrl : urls) {
            std::fprintf(m_pLines, "Moravik_BT: sharing the camera at %s\n", strUrl.c_str());
        }
        std::fflush(m_pLines);
    }
    return urls;
}

// The sink goes before the server it holds on to.
void CStreamShare::Stop() {
    m_sink.reset();
    m_pServer.reset();
}

SinkReply CStreamShare::Take(CompletedPicture& picture) {
    return m_sink ? m_sink->Take(picture) : SinkReply{};
}

void CStreamShare::Describe(LinkStatus& status) {
    if (m_sink) {
        m_sink->Describe(status);
    }
}

std::uint16_t CStreamShare::Port() const {
    return m_pServer ? m_pServer->Port() : 0;
}
