/*
 * Builds the server's outgoing texts by joining strings, with no state kept between calls.
 * ResponseHead and UnavailableHead both end in the shared Head, which fixes the order of the
 * fields and closes the head with its empty line. Status values pass through JsonString or
 * JsonNumber, and the page takes its token through QueryValue. The page's script fetches
 * status.json once a second and reads the member names StatusJson writes, so those two have to
 * change together.
 */
#include "share/AnswerText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Needs a case for each code that StatusCodeOf or UnavailableHead can hand to Head. A code without
// one, such as the 500 StatusCodeOf falls back to, still gives a valid status line, "HTTP/1.1 500
// Error".
const char* ReasonOf(int nStatus) {
    switch (nStatus) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
    }
    return "Error";
}

// strExtra goes in unchanged between the common fields and Connection, so it must be empty or made
// of whole lines, each with its own "\r\n". A missing line end would merge it with the Connection
// field, and a doubled one would end the head early.
std::string Head(int nStatus, const StreamOptions& options, const char* pszType,
                 std::optional<std::size_t> nLength, bool bKeepAlive, const std::string& strExtra) {
    std::string strHead = "HTTP/1.1 " + std::to_string(nStatus) + " " + ReasonOf(nStatus) + "\r\n";
    strHead += "Server: Moravik_BT\r\n";
    strHead += std::string("Content-Type: ") + pszType + "\r\n";
    // Tests whether a length was given, not its value: a length of 0 is still written, and only
    // nullopt leaves the field out.
    if (nLength) {
        strHead += "Content-Length: " + std::to_string(*nLength) + "\r\n";
    }
    strHead += "Cache-Control: no-store\r\n";
    strHead += "X-Content-Type-Options: nosniff\r\n";
    if (!options.strAllowOrigin.empty()) {
        strHead += "Access-Control-Allow-Origin: " + options.strAllowOrigin + "\r\n";
    }
    strHead += strExtra;
    strHead += bKeepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    strHead += "\r\n";
    return strHead;
}

// Returns the text with its quotes around it, so callers add none. Bytes from 0x20 up pass
// unchanged, which keeps UTF-8 sequences whole; the result is valid JSON only if the input is
// valid UTF-8.
std::string JsonString(const std::string& strText) {
    std::string strOut = "\"";
    for (char c : strText) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass the test
        // for control characters below; the unsigned value keeps them out of it.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            strOut += '\\';
            strOut += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            strOut += escape;
        } else {
            strOut += c;
        }
    }
    return strOut + "\"";
}

// to_chars writes no locale's decimal comma; JSON has no NaN or infinity.
std::string JsonNumber(double dValue) {
    if (!std::isfinite(dValue)) {
        return "null";
    }
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), dValue);
    // to_chars writes no NUL, so the end comes from result.ptr. Its shortest form of a double
    // takes at most 24 characters, which is why the result's error code needs no check with 64
    // bytes.
    return std::string(text.data(), result.ptr);
}

}  // namespace

// Only the 401 and the 405 carry a field of their own: HTTP wants a 401 to name the authentication
// scheme and a 405 to list the methods allowed. The Basic challenge is what makes a browser ask
// for a password, which OffersToken then compares with the token.
std::string ResponseHead(AnswerKind kind, const StreamOptions& options, const char* pszType,
                         std::optional<std::size_t> nLength, bool bKeepAlive) {
    std::string strExtra;
    if (kind == AnswerKind::Unauthorized) {
        strExtra = "WWW-Authenticate: Basic realm=\"Moravik_BT\"\r\n";
    } else if (kind == AnswerKind::MethodNotAllowed) {
        strExtra = "Allow: GET, HEAD\r\n";
    }
    return Head(StatusCodeOf(kind), options, pszType, nLength, bKeepAlive, strExtra);
}

// Stands apart from ResponseHead because no AnswerKind maps to 503. The connection is always
// announced as closing, and the caller's body must be exactly nLength bytes.
std::string UnavailableHead(const StreamOptions& options, bool bRetrySoon, std::size_t nLength) {
    return Head(503, options, "text/plain; charset=utf-8", nLength, false,
                bRetrySoon ? "Retry-After: 1\r\n" : "");
}

// The two dashes are multipart's delimiter prefix and not part of STREAM_BOUNDARY. nLength must be
// the picture's exact size, since a client may rely on it to find the picture's end.
std::string PartHead(std::size_t nLength, std::chrono::system_clock::time_point arrived) {
    return std::string("--") + STREAM_BOUNDARY +
           "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(nLength) +
           "\r\nX-Timestamp: " + UtcTimestamp(arrived) + "\r\n\r\n";
}

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor rounds towards the past, before 1970 too, so the time left after taking off the day is
    // never negative: 1 ms before the epoch becomes 1969-12-31T23:59:59.999Z. A plain
    // duration_cast would round towards zero and give a negative clock there.
    const auto milliseconds = floor<std::chrono::milliseconds>(time);
    const auto day = floor<days>(milliseconds);
    const year_month_day date{day};
    const hh_mm_ss clock{milliseconds - day};
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

// The page's script reads these member names and calls toFixed on both rates, so they must stay
// JSON numbers and not become strings. The text ends with a line feed, which counts towards a
// Content-Length.
std::string StatusJson(const StreamStatus& status, int nViewers) {
    return "{\"port\":" + JsonString(status.strPort) + ",\"state\":" + JsonString(status.strState) +
           ",\"imagesPerSecond\":" + JsonNumber(status.dImagesPerSecond) +
           ",\"bytesPerSecond\":" + JsonNumber(status.dBytesPerSecond) +
           ",\"saved\":" + std::to_string(status.nSaved) +
           ",\"damaged\":" + std::to_string(status.nDamaged) +
           ",\"lost\":" + std::to_string(status.nLost) +
           ",\"viewers\":" + std::to_string(nViewers) + "}\n";
}

std::string PageHtml(const std::string& strToken) {
    // Both addresses in the page are relative and each needs the token itself, as every request is
    // checked anew. A token "a+b" gives "?token=a%2Bb"; an empty one leaves the addresses bare.
    const std::string strQuery = strToken.empty() ? "" : "?token=" + QueryValue(strToken);
    return R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Moravik_BT</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>body{margin:0;background:#222;color:#eee;font:14px sans-serif}
img{display:block;max-width:100%;margin:0 auto}p{margin:8px;text-align:center}</style>
</head><body>
<img id="stream" src="stream.mjpg)" +
           strQuery + R"(" alt="The camera's stream">
<p id="status">…</p>
<script>
const statusUrl = "status.json)" +
           strQuery + R"(";
async function poll() {
  try {
    const s = await (await fetch(statusUrl, {cache: "no-store"})).json();
    document.getElementById("status").textContent =
      `${s.port} ${s.state}: ${s.imagesPerSecond.toFixed(1)} images/s, ` +
      `${(s.bytesPerSecond / 1024).toFixed(1)} KiB/s, saved ${s.saved}, ` +
      `damaged ${s.damaged}, lost ${s.lost}, viewers ${s.viewers}`;
  } catch (e) {
    document.getElementById("status").textContent = "No answer from Moravik_BT";
  }
}
poll();
setInterval(poll, 1000);
</script>
</body></html>
)";
}

std::string ErrorText(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::BadRequest:
            return "Malformed request.\n";
        case AnswerKind::Unauthorized:
            return "This stream needs its access token.\n";
        case AnswerKind::Forbidden:
            return "Only loopback names are served here.\n";
        case AnswerKind::NotFound:
            return "No such page: try /, /stream.mjpg, /snapshot.jpg, /status.json.\n";
        case AnswerKind::MethodNotAllowed:
            return "Only GET and HEAD.\n";
        case AnswerKind::HeadersTooLarge:
            return "Request header fields too large.\n";
        // The kinds answered with content have no error line and get an empty text.
        default:
            return "";
    }
}

std::string QueryValue(const std::string& strText) {
    std::string strOut;
    for (char c : strText) {
        // Without the unsigned value a byte above 0x7F could be sign-extended, and %02X would
        // print eight digits instead of two.
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            strOut += c;
        } else {
            // Holds exactly '%', two digits and the NUL. Each byte is escaped alone, so "é" in
            // UTF-8 becomes %C3%A9.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            strOut += escape;
        }
    }
    return strOut;
}
