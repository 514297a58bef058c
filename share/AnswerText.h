// The texts the stream server sends: response heads, the stream's part heads, /status.json and
// the viewing page. Plain functions of their inputs, so tests read them without a socket.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "share/RequestRules.h"
#include "share/StreamOptions.h"

// Separates the stream's pictures.
inline constexpr const char* STREAM_BOUNDARY = "moravikframe";

// The status line and fields of an answer of that kind, ending with the empty line. Every answer
// says Cache-Control: no-store, and Access-Control-Allow-Origin only when the options set one.
// nLength: Content-Length, or none for the endless stream. bKeepAlive: the connection stays
// open for another request.
std::string ResponseHead(AnswerKind kind, const StreamOptions& options, const char* pszType,
                         std::optional<std::size_t> nLength, bool bKeepAlive);

// 503 for a snapshot while there is no picture (with Retry-After: 1), or for one stream viewer
// too many.
std::string UnavailableHead(const StreamOptions& options, bool bRetrySoon, std::size_t nLength);

// The head of one picture of the stream, boundary included; the picture and "\r\n" follow it.
std::string PartHead(std::size_t nLength, std::chrono::system_clock::time_point arrived);

// "2024-05-01T12:34:56.789Z": UTC, milliseconds.
std::string UtcTimestamp(std::chrono::system_clock::time_point time);

// The status as JSON, decimals with a dot whatever the locale.
std::string StatusJson(const StreamStatus& status, int nViewers);

// The page that shows the stream and polls the status; strToken, when not empty, goes into the
// addresses it uses.
std::string PageHtml(const std::string& strToken);

// The text as a query value: the characters URLs keep as they are, the rest %XX, which is also
// safe inside an HTML attribute and a JavaScript string.
std::string QueryValue(const std::string& strText);

// The body of an error answer: one line saying what was wrong.
std::string ErrorText(AnswerKind kind);
