// One connection to the stream server: it reads requests, answers them, and for
// /stream.mjpg sends every picture as it comes. It holds no queue: when a picture is written it
// takes the newest one there is, so a viewer that reads slowly skips pictures and holds up no
// one. A viewer that takes nothing for Options().nIdleDropMs while a write waits is dropped by a
// timer of the session's own, whether or not the system ever ends that write. Runs on the
// server's thread alone; it lives as long as an operation of its own waits.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "share/RequestRules.h"
#include "share/ViewerHub.h"

class CViewerSession : public std::enable_shared_from_this<CViewerSession> {
public:
    CViewerSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<CViewerHub> pHub);
    ~CViewerSession();
    CViewerSession(const CViewerSession&) = delete;
    CViewerSession& operator=(const CViewerSession&) = delete;

    void Start();
    // A new picture is there (the hub tells every stream viewer).
    void OnNewPicture();

private:
    void ReadRequest();
    void OnRequest(boost::beast::error_code error);
    // Sends m_strHead and m_strBody, then reads the next request or closes.
    void SendText(bool bKeepAlive);
    void StartStream();
    // Writes the newest picture if it is newer than the last one sent (or bAgain), else waits.
    void SendPicture(bool bAgain);
    void OnPictureSent(boost::beast::error_code error);
    // Writes the buffers whole, watched by the idle timer, then calls onDone.
    template <class Buffers, class Handler>
    void Write(const Buffers& buffers, Handler onDone);
    // Sets the idle timer from m_lastProgress; when it runs out with no progress, Drop.
    void WatchIdle();
    // Leaves the hub and closes the socket; what still waits on it ends with an error, or never.
    void Drop();
    // Closes the sending side and reads what the client still sends for a moment, so that an
    // answer to a bad request is not cut off by a reset.
    void Close();
    void Drain();

    std::shared_ptr<CViewerHub> m_pHub;
    boost::beast::tcp_stream m_stream;
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> m_parser;
    boost::asio::steady_timer m_resendTimer;
    boost::asio::steady_timer m_idleTimer;

    std::string m_strHead;
    std::string m_strBody;
    SharedPicture m_sending;  // kept alive while it is written
    bool m_bHead = false;
    bool m_bJoined = false;
    bool m_bWaiting = false;  // a stream viewer waiting for a picture or for the resend
    bool m_bWriting = false;
    bool m_bDropped = false;
    // When the pending write last moved bytes (or began).
    std::chrono::steady_clock::time_point m_lastProgress;
    std::uint64_t m_nLastSent = 0;
    char m_drain[512] = {};
};
