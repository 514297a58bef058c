// Which answer a request gets: the whole of the server's access rules, without sockets, so that
// tests and the fuzz target drive them with plain values or raw bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class AnswerKind {
    Stream,            // 200, the MJPEG stream
    Snapshot,          // 200, the newest picture
    Status,            // 200, /status.json
    Page,              // 200, the little viewing page
    BadRequest,        // 400, a request that breaks HTTP
    Unauthorized,      // 401, the token is missing or wrong
    Forbidden,         // 403, a name other than loopback on a loopback listener
    NotFound,          // 404
    MethodNotAllowed,  // 405, anything but GET and HEAD
    HeadersTooLarge,   // 431, a header section over HEADER_LIMIT
};

// The parser refuses a header section longer than this.
constexpr std::size_t HEADER_LIMIT = 8 * 1024;

// What the rules look at in a parsed request. The views point into the request.
struct RequestFacts {
    std::string_view strMethod;
    std::string_view strTarget;
    int nHostFields = 0;  // a request with two Host fields is malformed
    std::string_view strHost;
    std::string_view strAuthorization;  // empty when absent
};

struct AccessRules {
    // On a loopback listener only a loopback name may be asked for: a page from elsewhere that
    // had its name point at 127.0.0.1 (DNS rebinding) still sends its own name.
    bool bLoopbackListener = true;
    // Asked for when not empty: as ?token=, as a Bearer token, or as Basic authentication's
    // password.
    std::string strToken;
};

AnswerKind ChooseAnswer(const RequestFacts& facts, const AccessRules& rules);

// Parses the bytes as one request (header section limited to HEADER_LIMIT) and chooses its
// answer; nothing while the bytes are not yet a whole request.
std::optional<AnswerKind> AnswerRawRequest(std::string_view bytes, const AccessRules& rules);

// Whether a Host field's value names this machine's loopback: localhost, 127.x.x.x or [::1],
// with or without a port.
bool IsLoopbackHost(std::string_view strHost);

// Whether a listening address is a loopback one ("localhost", 127.x.x.x, ::1).
bool IsLoopbackAddress(std::string_view strAddress);

int StatusCodeOf(AnswerKind kind);
