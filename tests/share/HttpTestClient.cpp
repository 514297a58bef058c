/*
 * A small HTTP client that lets a test send requests and take answers apart step by step. Send and
 * the reading calls start an asynchronous operation and let RunUntil drive it, which gives a
 * blocking call with a time limit. Bytes read beyond what was asked for stay in m_strReceived, and
 * the next read starts with them, so calls have to follow the order of the data. ReadSlowly runs
 * the io_context itself, to keep a rate.
 */
#include "HttpTestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <chrono>
#include <functional>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Far more than any answer takes on loopback, and short enough for a stuck test to end.
constexpr std::chrono::seconds TIMEOUT{10};

}  // namespace

// The socket is opened apart from connect so that the receive buffer is set before the connection
// is made, when TCP settles its window. The first error skips the steps after it and leaves the
// client unconnected. A buffer size of 0 keeps the system's own.
CHttpTestClient::CHttpTestClient(std::uint16_t nPort, int nReceiveBuffer) : m_socket(m_io) {
    boost::system::error_code error;
    m_socket.open(tcp::v4(), error);
    if (!error && nReceiveBuffer > 0) {
        m_socket.set_option(asio::socket_base::receive_buffer_size(nReceiveBuffer), error);
    }
    if (!error) {
        m_socket.connect({asio::ip::address_v4::loopback(), nPort}, error);
    }
    m_bConnected = !error;
}

// bDone refers to the caller's flag, which a handler sets while the context runs. An io_context
// that ran out of work stays stopped, hence the restart before each run.
bool CHttpTestClient::RunUntil(const bool& bDone) {
    m_io.restart();
    m_io.run_for(TIMEOUT);
    if (!bDone) {
        boost::system::error_code ignored;
        // Closing makes the pending operation end with an error, and the second run calls its
        // handler now, while the caller's locals that it refers to still exist.
        m_socket.close(ignored);
        m_io.restart();
        m_io.run();
        m_bConnected = false;
    }
    return bDone;
}

bool CHttpTestClient::Send(const std::string& strText) {
    bool bDone = false;
    bool bSent = false;
    asio::async_write(m_socket, asio::buffer(strText),
                      [&](boost::system::error_code error, std::size_t) {
                          bDone = true;
                          bSent = !error;
                      });
    return RunUntil(bDone) && bSent;
}

// strFields is empty or whole lines, each with its own line break, since the last one added here
// ends the head.
bool CHttpTestClient::SendGet(const std::string& strTarget, const std::string& strFields) {
    return Send("GET " + strTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + strFields + "\r\n");
}

std::string CHttpTestClient::ReadHead() {
    bool bDone = false;
    bool bRead = false;
    // May read past the empty line, into the body. If a whole head is already held, nothing is
    // read from the socket.
    asio::async_read_until(m_socket, asio::dynamic_buffer(m_strReceived), "\r\n\r\n",
                           [&](boost::system::error_code error, std::size_t) {
                               bDone = true;
                               bRead = !error;
                           });
    if (!RunUntil(bDone) || !bRead) {
        return {};
    }
    // The 4 takes in the empty line; what follows it stays for the next call.
    const std::size_t nEnd = m_strReceived.find("\r\n\r\n") + 4;
    std::string strHead = m_strReceived.substr(0, nEnd);
    m_strReceived.erase(0, nEnd);
    return strHead;
}

std::optional<Bytes> CHttpTestClient::ReadBytes(std::size_t nCount) {
    bool bDone = false;
    bool bRead = true;
    if (m_strReceived.size() < nCount) {
        // Reads only what is missing: with 100 bytes wanted and 30 held it waits for exactly 70.
        // Waiting for more could stall on a stream that pauses.
        asio::async_read(m_socket, asio::dynamic_buffer(m_strReceived),
                         asio::transfer_exactly(nCount - m_strReceived.size()),
                         [&](boost::system::error_code error, std::size_t) {
                             bDone = true;
                             bRead = !error;
                         });
        if (!RunUntil(bDone) || !bRead) {
            return std::nullopt;
        }
    }
    Bytes bytes(m_strReceived.begin(), m_strReceived.begin() + static_cast<long>(nCount));
    m_strReceived.erase(0, nCount);
    return bytes;
}

CHttpTestClient::Answer CHttpTestClient::ReadAnswer() {
    Answer answer;
    answer.strHead = ReadHead();
    // "HTTP/1.1 200" has 12 characters, with the status at 9 to 11; a shorter head has no status
    // to read.
    if (answer.strHead.size() < 12) {
        return {};
    }
    answer.nStatus = std::stoi(answer.strHead.substr(9, 3));
    const std::string strLength = Field(answer.strHead, "Content-Length");
    // These two have no body even when a length is given, and waiting for one would last until the
    // timeout.
    const bool bBodyless = answer.nStatus == 204 || answer.nStatus == 304;
    if (!strLength.empty() && !bBodyless) {
        std::optional<Bytes> body = ReadBytes(std::stoul(strLength));
        if (!body) {
            return {};
        }
        answer.body = std::move(*body);
    }
    return answer;
}

// Reads one part of a multipart stream, its boundary line being taken in with the head. A part
// without a length gives nothing, as does a failed ReadHead, whose empty head has no fields.
std::optional<CHttpTestClient::Answer> CHttpTestClient::ReadPart() {
    Answer part;
    part.strHead = ReadHead();
    const std::string strLength = Field(part.strHead, "Content-Length");
    if (strLength.empty()) {
        return std::nullopt;
    }
    // The 2 is the line break behind the data: for a length of 5 it reads 7 bytes, checks the last
    // two and cuts them off.
    std::optional<Bytes> bytes = ReadBytes(std::stoul(strLength) + 2);
    if (!bytes || bytes->at(bytes->size() - 2) != '\r' || bytes->back() != '\n') {
        return std::nullopt;
    }
    bytes->resize(bytes->size() - 2);
    part.body = std::move(*bytes);
    return part;
}

bool CHttpTestClient::SeesEnd() {
    // What came earlier does not matter here, nor does the data read below; each chunk overwrites
    // the last.
    m_strReceived.clear();
    bool bDone = false;
    std::function<void()> readOn;
    char chunk[4096];
    readOn = [&] {
        m_socket.async_read_some(asio::buffer(chunk),
                                 [&](boost::system::error_code error, std::size_t) {
                                     if (error) {
                                         bDone = true;
                                     } else {
                                         readOn();
                                     }
                                 });
    };
    readOn();
    return RunUntil(bDone);
}

std::string CHttpTestClient::ReadSlowly(std::size_t nBytesPerSecond,
                                        std::chrono::milliseconds time) {
    constexpr int STEPS_PER_SECOND = 10;
    const auto end = std::chrono::steady_clock::now() + time;
    std::string strRead = std::move(m_strReceived);
    m_strReceived.clear();
    // One step's share: 50000 bytes a second make 5000 every 100 ms. The rate has to be at least
    // 10, or a step reads nothing.
    std::string strStep(nBytesPerSecond / STEPS_PER_SECOND, '\0');
    asio::steady_timer timer(m_io);
    auto next = std::chrono::steady_clock::now();
    std::function<void()> step;
    step = [&] {
        if (next >= end) {
            return;
        }
        // Counted from the last planned time, not from now, so a late step is caught up and the
        // average rate holds.
        next += std::chrono::milliseconds(1000 / STEPS_PER_SECOND);
        timer.expires_at(next);
        timer.async_wait([&](boost::system::error_code) {
            asio::async_read(m_socket, asio::buffer(strStep),
                             [&](boost::system::error_code error, std::size_t nRead) {
                                 // On an error nRead can be less than a full step; the bytes that
                                 // came before it are still kept.
                                 strRead.append(strStep, 0, nRead);
                                 if (error) {
                                     m_bConnected = false;
                                 } else {
                                     step();
                                 }
                             });
        });
    };
    step();
    m_io.restart();
    m_io.run_for(time + TIMEOUT);
    return strRead;
}

std::string CHttpTestClient::Field(const std::string& strHead, const std::string& strName) {
    auto lower = [](std::string strText) {
        for (char& c : strText) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return strText;
    };
    const std::string strLowerHead = lower(strHead);
    // Lower case keeps every position, so nAt also holds in strHead. The line break in front keeps
    // a name from matching inside a longer one.
    const std::size_t nAt = strLowerHead.find("\r\n" + lower(strName) + ":");
    if (nAt == std::string::npos) {
        return {};
    }
    // The 3 skips the line break and the colon: for Content-Length that is 14 + 3 = 17 characters
    // from nAt.
    const std::size_t nBegin = strHead.find_first_not_of(' ', nAt + strName.size() + 3);
    return strHead.substr(nBegin, strHead.find("\r\n", nBegin) - nBegin);
}
