// A plain HTTP client over loopback for the server's tests, on both systems: every read waits
// a bounded time and says when nothing came.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/TestFrames.h"

class CHttpTestClient {
public:
    // Connects to 127.0.0.1:nPort. nReceiveBuffer > 0 makes the socket's receive buffer that
    // small, for a viewer that fills up soon.
    explicit CHttpTestClient(std::uint16_t nPort, int nReceiveBuffer = 0);

    bool IsConnected() const { return m_bConnected; }
    bool Send(const std::string& strText);
    // "GET <target> HTTP/1.1" with a Host of 127.0.0.1 and the fields given.
    bool SendGet(const std::string& strTarget, const std::string& strFields = "");

    // Up to and with the empty line; empty when the connection ended or nothing came in time.
    std::string ReadHead();
    std::optional<Bytes> ReadBytes(std::size_t nCount);
    // A whole answer: head and, by its Content-Length, body.
    struct Answer {
        int nStatus = 0;  // 0: none came
        std::string strHead;
        Bytes body;
    };
    Answer ReadAnswer();
    // One picture of an MJPEG stream: the part's head, its bytes and the line that ends it.
    std::optional<Answer> ReadPart();
    // Whether the server ends the connection within the time (what it still sends is skipped).
    bool SeesEnd();
    // Reads nBytesPerSecond, a tenth of it at a time, for the time given or until the connection
    // ends (IsConnected() says which); returns what came, with what was read before and kept.
    std::string ReadSlowly(std::size_t nBytesPerSecond, std::chrono::milliseconds time);

    // The value of a field of a head; empty when it is not there.
    static std::string Field(const std::string& strHead, const std::string& strName);

private:
    // Runs the context until bDone or the time is up, when the socket is closed.
    bool RunUntil(const bool& bDone);

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket;
    std::string m_strReceived;
    bool m_bConnected = false;
};
