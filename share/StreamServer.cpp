#include "share/StreamServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <list>
#include <thread>
#include <utility>

#include "share/AnswerText.h"
#include "share/ListenSocket.h"
#include "share/RequestRules.h"
#include "share/ViewerHub.h"
#include "share/ViewerSession.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct CStreamServer::Parts {
    explicit Parts(const StreamOptions& options)
        : pHub(std::make_shared<CViewerHub>(io, options)) {}

    // Declared first and so destroyed last: the listeners and connections belong to it.
    asio::io_context io{1};
    std::shared_ptr<CViewerHub> pHub;
    std::list<tcp::acceptor> acceptors;
    std::uint16_t nPort = 0;
    std::thread thread;

    void Accept(tcp::acceptor& acceptor) {
        acceptor.async_accept(
            [this, &acceptor](boost::system::error_code error, tcp::socket socket) {
                if (error == asio::error::operation_aborted) {
                    return;
                }
                if (!error) {
                    std::make_shared<CViewerSession>(std::move(socket), pHub)->Start();
                }
                // A failed accept (a connection reset before it was taken, no descriptors left
                // for a moment) costs that connection alone; the listener goes on.
                Accept(acceptor);
            });
    }
};

namespace {

Outcome Refused(const StreamOptions& options, const std::string& strWhy,
                const boost::system::error_code& error = {}) {
    std::string strLine = "Cannot offer the stream on " + options.strAddress + ":" +
                          std::to_string(options.nPort) + ": " + strWhy;
    if (error) {
        strLine += " (" + error.message() + ")";
    }
    return Outcome::Failed(strLine, error.value());
}

// Opens, prepares, binds and listens; the error says which step failed.
Outcome Listen(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, bool bV6Only,
               const StreamOptions& options) {
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (error) {
        return Refused(options, "cannot make a socket", error);
    }
    PrepareListenSocket(acceptor, error);
    if (!error && endpoint.address().is_v6()) {
        acceptor.set_option(asio::ip::v6_only(bV6Only), error);
    }
    if (error) {
        return Refused(options, "cannot set up the socket", error);
    }
    acceptor.bind(endpoint, error);
    if (error == asio::error::address_in_use) {
        return Refused(options, "the port is in use by another program; choose another port",
                       error);
    }
    if (error) {
        return Refused(options, "cannot bind the address", error);
    }
    acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        return Refused(options, "cannot listen", error);
    }
    return Outcome::Ok();
}

}  // namespace

OutcomeOf<std::unique_ptr<CStreamServer>> CStreamServer::Start(const StreamOptions& options) {
    const bool bLocalhost = options.strAddress == "localhost";
    boost::system::error_code error;
    const asio::ip::address address =
        asio::ip::make_address(bLocalhost ? "127.0.0.1" : options.strAddress, error);
    if (error) {
        return Refused(options, "that is not an IP address (such as 127.0.0.1 or 0.0.0.0)");
    }
    if (!IsLoopbackAddress(options.strAddress) && options.strToken.empty()) {
        return Refused(options,
                       "an address beyond this machine needs an access token, so that only "
                       "those given it can watch");
    }
    if (options.nMaxViewers < 1) {
        return Refused(options, "at least one viewer must be allowed");
    }

    auto pParts = std::make_unique<Parts>(options);
    tcp::acceptor& main = pParts->acceptors.emplace_back(pParts->io);
    if (Outcome listening = Listen(main, {address, options.nPort}, false, options); !listening) {
        return listening;
    }
    pParts->nPort = main.local_endpoint().port();
    if (address.is_loopback() && address.is_v4()) {
        // Clients that resolve "localhost" to ::1 find the server too; a system without IPv6
        // (or with the port taken on ::1 alone) is served on IPv4 as asked, so a failure here
        // refuses nothing.
        tcp::acceptor& v6 = pParts->acceptors.emplace_back(pParts->io);
        if (!Listen(v6, {asio::ip::address_v6::loopback(), pParts->nPort}, true, options)) {
            pParts->acceptors.pop_back();
        }
    }
    for (tcp::acceptor& acceptor : pParts->acceptors) {
        pParts->Accept(acceptor);
    }
    Parts* pRunning = pParts.get();
    pParts->thread = std::thread([pRunning] { pRunning->io.run(); });
    return std::unique_ptr<CStreamServer>(new CStreamServer(std::move(pParts)));
}

CStreamServer::CStreamServer(std::unique_ptr<Parts> pParts) : m_pParts(std::move(pParts)) {}

CStreamServer::~CStreamServer() {
    // Stopping abandons every waiting operation at once; the connections close as the context
    // that holds them is destroyed, after the thread has ended.
    m_pParts->io.stop();
    m_pParts->thread.join();
    m_pParts->acceptors.clear();
}

void CStreamServer::Publish(std::shared_ptr<const std::vector<std::uint8_t>> picture,
                            std::chrono::system_clock::time_point arrived) {
    m_pParts->pHub->Publish(std::move(picture), arrived);
}

void CStreamServer::SetStatus(const StreamStatus& status) {
    m_pParts->pHub->SetStatus(status);
}

std::uint16_t CStreamServer::Port() const {
    return m_pParts->nPort;
}

std::vector<std::string> CStreamServer::Urls() const {
    const StreamOptions& options = m_pParts->pHub->Options();
    std::string strHost = options.strAddress;
    // A wildcard address is reached from here through loopback; its other names are the
    // network's business.
    if (strHost == "0.0.0.0") {
        strHost = "127.0.0.1";
    } else if (strHost == "::") {
        strHost = "::1";
    }
    if (strHost.find(':') != std::string::npos) {
        strHost = "[" + strHost + "]";
    }
    const std::string strBase = "http://" + strHost + ":" + std::to_string(m_pParts->nPort) + "/";
    const std::string strQuery =
        options.strToken.empty() ? "" : "?token=" + QueryValue(options.strToken);
    std::vector<std::string> urls;
    for (const char* pszPath : {"stream.mjpg", "snapshot.jpg", "status.json", ""}) {
        urls.push_back(strBase + pszPath + strQuery);
    }
    return urls;
}

int CStreamServer::Viewers() const {
    return m_pParts->pHub->Viewers();
}
