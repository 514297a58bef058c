#include "share/ViewerSession.h"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <chrono>
#include <utility>

#include "share/AnswerText.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

// With no new picture the last one goes again about this often, so that viewers that drop a
// quiet stream (and proxies) keep it.
constexpr std::chrono::seconds RESEND_INTERVAL{1};
// How long a closing connection is read on, for the answer to reach the client whole.
constexpr std::chrono::seconds CLOSING_READ_TIME{1};

}  // namespace

CViewerSession::CViewerSession(asio::ip::tcp::socket socket, std::shared_ptr<CViewerHub> pHub)
    : m_pHub(std::move(pHub)),
      m_stream(std::move(socket)),
      m_resendTimer(m_stream.get_executor()) {}

CViewerSession::~CViewerSession() {
    if (m_bJoined) {
        m_pHub->Leave(this);
    }
}

void CViewerSession::Start() {
    ReadRequest();
}

void CViewerSession::ReadRequest() {
    m_parser.emplace();
    m_parser->header_limit(static_cast<std::uint32_t>(HEADER_LIMIT));
    m_stream.expires_after(std::chrono::milliseconds(m_pHub->Options().nRequestTimeoutMs));
    http::async_read(m_stream, m_buffer, *m_parser,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         self->OnRequest(error);
                     });
}

void CViewerSession::OnRequest(beast::error_code error) {
    const StreamOptions& options = m_pHub->Options();
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset) {
        return;  // the client went, or took too long: nothing to answer
    }
    AnswerKind kind;
    bool bKeepAlive = false;
    if (error == http::error::header_limit) {
        kind = AnswerKind::HeadersTooLarge;
    } else if (error) {
        kind = AnswerKind::BadRequest;
    } else {
        const auto& request = m_parser->get();
        RequestFacts facts;
        facts.strMethod = request.method_string();
        facts.strTarget = request.target();
        facts.nHostFields = static_cast<int>(request.count(http::field::host));
        facts.strHost = request[http::field::host];
        facts.strAuthorization = request[http::field::authorization];
        kind = ChooseAnswer(facts, m_pHub->Rules());
        m_bHead = request.method() == http::verb::head;
        bKeepAlive = request.keep_alive();
    }
    // A refused or broken request ends the connection; a good one may be followed by another.
    switch (kind) {
        case AnswerKind::Stream:
            StartStream();
            return;
        case AnswerKind::Snapshot: {
            SharedPicture newest = m_pHub->Newest();
            if (!newest.bytes) {
                m_strBody = "No picture yet.\n";
                m_strHead = UnavailableHead(options, true, m_strBody.size());
                SendText(false);
                return;
            }
            m_sending = std::move(newest);
            m_strHead =
                ResponseHead(kind, options, "image/jpeg", m_sending.bytes->size(), bKeepAlive);
            m_strBody.clear();
            SendText(bKeepAlive);
            return;
        }
        case AnswerKind::Status:
            m_strBody = StatusJson(m_pHub->Status(), m_pHub->Viewers());
            m_strHead =
                ResponseHead(kind, options, "application/json", m_strBody.size(), bKeepAlive);
            SendText(bKeepAlive);
            return;
        case AnswerKind::Page:
            m_strBody = PageHtml(options.strToken);
            m_strHead = ResponseHead(kind, options, "text/html; charset=utf-8", m_strBody.size(),
                                     bKeepAlive);
            SendText(bKeepAlive);
            return;
        default:
            m_strBody = ErrorText(kind);
            m_strHead =
                ResponseHead(kind, options, "text/plain; charset=utf-8", m_strBody.size(), false);
            SendText(false);
            return;
    }
}

void CViewerSession::SendText(bool bKeepAlive) {
    std::array<asio::const_buffer, 2> buffers = {asio::buffer(m_strHead), asio::const_buffer()};
    if (!m_bHead) {
        if (m_sending.bytes && m_strBody.empty()) {
            buffers[1] = asio::buffer(*m_sending.bytes);
        } else {
            buffers[1] = asio::buffer(m_strBody);
        }
    }
    m_stream.expires_after(std::chrono::milliseconds(m_pHub->Options().nIdleDropMs));
    asio::async_write(
        m_stream, buffers,
        [self = shared_from_this(), bKeepAlive](beast::error_code error, std::size_t) {
            self->m_sending = {};
            if (error) {
                return;
            }
            if (bKeepAlive) {
                self->ReadRequest();
            } else {
                self->Close();
            }
        });
}

void CViewerSession::StartStream() {
    const StreamOptions& options = m_pHub->Options();
    if (!m_bHead && !m_pHub->Join(shared_from_this())) {
        m_strBody = "Too many viewers.\n";
        m_strHead = UnavailableHead(options, false, m_strBody.size());
        SendText(false);
        return;
    }
    m_bJoined = !m_bHead;
    const std::string strType =
        std::string("multipart/x-mixed-replace;boundary=") + STREAM_BOUNDARY;
    m_strHead = ResponseHead(AnswerKind::Stream, options, strType.c_str(), std::nullopt, false);
    if (m_bHead) {
        m_strBody.clear();
        SendText(false);
        return;
    }
    m_stream.expires_after(std::chrono::milliseconds(options.nIdleDropMs));
    asio::async_write(m_stream, asio::buffer(m_strHead),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (!error) {
                              self->SendPicture(false);
                          }
                      });
}

void CViewerSession::SendPicture(bool bAgain) {
    SharedPicture newest = m_pHub->Newest();
    if (!newest.bytes || (newest.nNumber == m_nLastSent && !bAgain)) {
        // Nothing new: wait for the hub's word or for the time to send the last one again.
        m_bWaiting = true;
        m_stream.expires_never();
        m_resendTimer.expires_after(RESEND_INTERVAL);
        m_resendTimer.async_wait([self = shared_from_this()](beast::error_code error) {
            if (!error && self->m_bWaiting) {
                self->m_bWaiting = false;
                self->SendPicture(true);
            }
        });
        return;
    }
    m_sending = std::move(newest);
    m_nLastSent = m_sending.nNumber;
    m_strHead = PartHead(m_sending.bytes->size(), m_sending.arrived);
    static constexpr char END_OF_PART[] = "\r\n";
    const std::array<asio::const_buffer, 3> buffers = {
        asio::buffer(m_strHead), asio::buffer(*m_sending.bytes), asio::buffer(END_OF_PART, 2)};
    // A viewer that takes nothing for this long is gone, or as good as gone.
    m_stream.expires_after(std::chrono::milliseconds(m_pHub->Options().nIdleDropMs));
    asio::async_write(m_stream, buffers,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          self->OnPictureSent(error);
                      });
}

void CViewerSession::OnPictureSent(beast::error_code error) {
    m_sending = {};
    if (error) {
        // Dropped: leave now, so the count is right as soon as the connection is gone.
        m_pHub->Leave(this);
        m_bJoined = false;
        beast::error_code ignored;
        m_stream.socket().close(ignored);
        return;
    }
    SendPicture(false);
}

void CViewerSession::OnNewPicture() {
    if (!m_bWaiting) {
        return;  // writing: the newest picture goes when that write is done
    }
    m_bWaiting = false;
    m_resendTimer.cancel();
    SendPicture(false);
}

void CViewerSession::Close() {
    beast::error_code error;
    m_stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, error);
    if (!error) {
        m_stream.expires_after(CLOSING_READ_TIME);
        Drain();
    }
}

void CViewerSession::Drain() {
    m_stream.async_read_some(asio::buffer(m_drain),
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                                 if (!error) {
                                     self->Drain();
                                 }
                             });
}
