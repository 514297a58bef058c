#include "share/ViewerSession.h"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <chrono>
#include <utility>

#include "share/AnswerText.h"
#include "share/ParsedRequest.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

// With no new picture the last one goes again about this often, so that viewers that drop a
// quiet stream (and proxies) keep it.
constexpr std::chrono::seconds RESEND_INTERVAL{1};
// How long a closing connection is read on, for the answer to reach the client whole.
constexpr std::chrono::seconds CLOSING_READ_TIME{1};
// A stream viewer's send buffer. The system's own grows to megabytes on loopback, where a slow
// viewer's pictures would wait for minutes, stale, and the writes that show it still takes
// something would come too seldom for the idle timer; this is ample for a serial camera's rate.
constexpr int STREAM_SEND_BUFFER = 4 * 1024;
// How much one step of a write may hand the socket; each step is progress for the idle timer.
constexpr std::size_t WRITE_STEP = 64 * 1024;

}  // namespace

template <class Buffers, class Handler>
void CViewerSession::Write(const Buffers& buffers, Handler onDone) {
    // The idle timer, not the stream's own timeout, ends a write that takes too long.
    m_stream.expires_never();
    m_bWriting = true;
    m_lastProgress = std::chrono::steady_clock::now();
    WatchIdle();
    asio::async_write(
        m_stream, buffers,
        [self = shared_from_this()](const beast::error_code& error, std::size_t) -> std::size_t {
            self->m_lastProgress = std::chrono::steady_clock::now();
            return error ? 0 : WRITE_STEP;
        },
        [self = shared_from_this(), onDone = std::move(onDone)](beast::error_code error,
                                                                std::size_t) mutable {
            self->m_bWriting = false;
            // A timer left waiting would keep a finished session, and its socket, for its time.
            self->m_idleTimer.cancel();
            if (self->m_bDropped) {
                return;  // the idle timer came first
            }
            onDone(error);
        });
}

CViewerSession::CViewerSession(asio::ip::tcp::socket socket, std::shared_ptr<CViewerHub> pHub)
    : m_pHub(std::move(pHub)),
      m_stream(std::move(socket)),
      m_resendTimer(m_stream.get_executor()),
      m_idleTimer(m_stream.get_executor()) {}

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
        kind = ChooseAnswer(FactsOf(request), m_pHub->Rules());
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
    Write(buffers, [self = shared_from_this(), bKeepAlive](beast::error_code error) {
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
    // Where the system refuses, its own larger buffer serves: slow viewers get older pictures.
    beast::error_code ignored;
    m_stream.socket().set_option(asio::socket_base::send_buffer_size(STREAM_SEND_BUFFER), ignored);
    Write(asio::buffer(m_strHead), [self = shared_from_this()](beast::error_code writeError) {
        if (writeError) {
            self->Drop();
        } else {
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
    Write(buffers,
          [self = shared_from_this()](beast::error_code error) { self->OnPictureSent(error); });
}

void CViewerSession::OnPictureSent(beast::error_code error) {
    m_sending = {};
    if (error) {
        Drop();
        return;
    }
    SendPicture(false);
}

void CViewerSession::WatchIdle() {
    const auto limit = std::chrono::milliseconds(m_pHub->Options().nIdleDropMs);
    // Setting the time again abandons a wait already set.
    m_idleTimer.expires_at(m_lastProgress + limit);
    m_idleTimer.async_wait([self = shared_from_this(), limit](beast::error_code error) {
        if (error || !self->m_bWriting || self->m_bDropped) {
            return;  // abandoned, or no write waits: the next write sets the timer again
        }
        if (std::chrono::steady_clock::now() - self->m_lastProgress >= limit) {
            // A viewer that takes nothing for this long is gone, or as good as gone.
            self->Drop();
        } else {
            self->WatchIdle();
        }
    });
}

void CViewerSession::Drop() {
    if (m_bDropped) {
        return;
    }
    m_bDropped = true;
    // Leave now, so the count is right as soon as the connection is gone, even where a write
    // the system never ends keeps this session.
    if (m_bJoined) {
        m_pHub->Leave(this);
        m_bJoined = false;
    }
    m_bWaiting = false;
    m_resendTimer.cancel();
    m_idleTimer.cancel();
    beast::error_code ignored;
    m_stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_stream.socket().close(ignored);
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
