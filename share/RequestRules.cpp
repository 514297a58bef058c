/*
 * Turns a request's facts and the access rules into one AnswerKind, and that kind into a status
 * code. Raw bytes go through Beast's parser and FactsOf first, then take the same path through
 * ChooseAnswer as a request already parsed. The checks run in a fixed order: form, host name,
 * token, method and last the path, and the first that fails decides the answer. The helpers work
 * on views and keep no state; only decoding a token makes a new string.
 */
#include "share/RequestRules.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <cctype>
#include <cstdint>

#include "share/AccessToken.h"
#include "share/ParsedRequest.h"

namespace http = boost::beast::http;

namespace {

// Compares ASCII names such as hosts and schemes. The casts matter: std::tolower is undefined for
// negative values other than EOF, which a plain char may hold.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Empty text is not a number here. The bound on the length also keeps a later std::stoi from
// overflowing: IsLoopbackIpv4 allows three digits, so at most 999 is converted.
bool IsDigits(std::string_view text, std::size_t nMost) {
    if (text.empty() || text.size() > nMost) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// 127.a.b.c, each part a decimal number up to 255.
bool IsLoopbackIpv4(std::string_view text) {
    int nParts = 0;
    while (true) {
        const std::size_t nDot = text.find('.');
        // Without a dot nDot is npos, and substr then returns all that is left, the last part. A
        // trailing dot leaves an empty part, which IsDigits refuses.
        const std::string_view part = text.substr(0, nDot);
        if (!IsDigits(part, 3) || std::stoi(std::string(part)) > 255) {
            return false;
        }
        if (nParts == 0 && part != "127") {
            return false;
        }
        ++nParts;
        if (nDot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(nDot + 1);
    }
    return nParts == 4;
}

// -1 marks a character that is no hex digit, so callers must test the sign before they combine two
// values.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded; nothing when an escape is broken.
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string strOut;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            strOut.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: in "%41" i is 0 and 2 is below the size 3, while
        // "%4" stops here. A '+' is not turned into a space, so it stands for itself.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int nHigh = HexValue(text[i + 1]);
        const int nLow = HexValue(text[i + 2]);
        if (nHigh < 0 || nLow < 0) {
            return std::nullopt;
        }
        strOut.push_back(static_cast<char>(nHigh * 16 + nLow));
        i += 2;
    }
    return strOut;
}

// Decodes the standard alphabet with + and /, and ends at the first '='. Six bits come in per
// character and a byte goes out once eight are there: "YTpi" gives "a:b". Bits left over at the
// end are dropped, so missing padding is accepted.
std::optional<std::string> Base64Decoded(std::string_view text) {
    std::string strOut;
    std::uint32_t nBits = 0;
    int nBitCount = 0;
    for (char c : text) {
        int nValue;
        if (c >= 'A' && c <= 'Z')
            nValue = c - 'A';
        else if (c >= 'a' && c <= 'z')
            nValue = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            nValue = c - '0' + 52;
        else if (c == '+')
            nValue = 62;
        else if (c == '/')
            nValue = 63;
        else if (c == '=')
            break;
        else
            return std::nullopt;
        // Bits already written stay above the lowest nBitCount and fall off the top in time; the
        // mask below hides them until then. At most 12 bits are pending at once, so 32 are enough.
        nBits = (nBits << 6) | static_cast<std::uint32_t>(nValue);
        nBitCount += 6;
        if (nBitCount >= 8) {
            nBitCount -= 8;
            strOut.push_back(static_cast<char>((nBits >> nBitCount) & 0xFF));
        }
    }
    return strOut;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Every token the request offers: the query's token= values and the Authorization field's.
bool OffersToken(std::string_view strQuery, std::string_view strAuthorization,
                 const std::string& strToken) {
    // Collects the result over all offers instead of returning at the first match, so a right
    // token counts wherever it stands, even beside a wrong one.
    bool bMatched = false;
    while (!strQuery.empty()) {
        const std::size_t nAmp = strQuery.find('&');
        const std::string_view pair = strQuery.substr(0, nAmp);
        if (pair.substr(0, 6) == "token=") {
            const std::optional<std::string> value = PercentDecoded(pair.substr(6));
            // A value with a broken escape counts as no offer and does not spoil the others.
            // TokenMatches also refuses an empty expected token, so an empty "token=" can never
            // match one.
            bMatched |= value && TokenMatches(*value, strToken);
        }
        strQuery = nAmp == std::string_view::npos ? std::string_view() : strQuery.substr(nAmp + 1);
    }
    const std::string_view authorization = TrimSpaces(strAuthorization);
    // A field without a space has a scheme but no credentials, and so offers nothing.
    const std::size_t nSpace = authorization.find(' ');
    if (nSpace != std::string_view::npos) {
        const std::string_view scheme = authorization.substr(0, nSpace);
        const std::string_view credentials = TrimSpaces(authorization.substr(nSpace + 1));
        if (EqualsIgnoringCase(scheme, "Bearer")) {
            bMatched |= TokenMatches(credentials, strToken);
        } else if (EqualsIgnoringCase(scheme, "Basic")) {
            // Any user name: the password is the token.
            const std::optional<std::string> pair = Base64Decoded(credentials);
            // The first colon separates user and password, so a password may hold further colons:
            // "a:b:c" offers "b:c". Text that does not decode or has no colon offers nothing.
            const std::size_t nColon = pair ? pair->find(':') : std::string::npos;
            if (nColon != std::string::npos) {
                bMatched |= TokenMatches(std::string_view(*pair).substr(nColon + 1), strToken);
            }
        }
    }
    return bMatched;
}

}  // namespace

bool IsLoopbackHost(std::string_view strHost) {
    std::string_view name = strHost;
    std::string_view port;
    // In brackets the name's own colons are not the port's, so the closing bracket ends the name:
    // "[::1]:8080" gives "::1" and ":8080". Only this spelling of the IPv6 loopback is accepted.
    if (!name.empty() && name.front() == '[') {
        const std::size_t nClose = name.find(']');
        if (nClose == std::string_view::npos) {
            return false;
        }
        port = name.substr(nClose + 1);
        name = name.substr(1, nClose - 1);
        if (!port.empty() && port.front() != ':') {
            return false;
        }
        if (!EqualsIgnoringCase(name, "::1")) {
            return false;
        }
    } else {
        const std::size_t nColon = name.find(':');
        if (nColon != std::string_view::npos) {
            // port keeps its colon, so an empty view means that no port was given, while
            // "localhost:" leaves ":" and is refused at the end for having no digits.
            port = name.substr(nColon);
            name = name.substr(0, nColon);
        }
        if (!EqualsIgnoringCase(name, "localhost") && !IsLoopbackIpv4(name)) {
            return false;
        }
    }
    return port.empty() || IsDigits(port.substr(1), 5);
}

// Takes an address without brackets or port, the form ParseListenAddress stores, so "[::1]" is not
// recognised here though IsLoopbackHost accepts it.
bool IsLoopbackAddress(std::string_view strAddress) {
    return EqualsIgnoringCase(strAddress, "localhost") || IsLoopbackIpv4(strAddress) ||
           strAddress == "::1";
}

AnswerKind ChooseAnswer(const RequestFacts& facts, const AccessRules& rules) {
    if (facts.strTarget.empty() || facts.strTarget.front() != '/' || facts.nHostFields > 1) {
        return AnswerKind::BadRequest;
    }
    // A browser always names the host it thinks it talks to; a client that names none cannot
    // be a page of elsewhere.
    if (rules.bLoopbackListener && facts.nHostFields == 1 && !IsLoopbackHost(facts.strHost)) {
        return AnswerKind::Forbidden;
    }
    // The query is cut off before the paths are compared, so "/stream.mjpg?token=x" still finds
    // the stream.
    const std::size_t nQuestion = facts.strTarget.find('?');
    const std::string_view path = facts.strTarget.substr(0, nQuestion);
    const std::string_view query = nQuestion == std::string_view::npos
                                       ? std::string_view()
                                       : facts.strTarget.substr(nQuestion + 1);
    // Before anything else, so that nothing, not even which paths exist, is told to a stranger.
    if (!rules.strToken.empty() && !OffersToken(query, facts.strAuthorization, rules.strToken)) {
        return AnswerKind::Unauthorized;
    }
    if (facts.strMethod != "GET" && facts.strMethod != "HEAD") {
        return AnswerKind::MethodNotAllowed;
    }
    // Paths are compared exactly, with case and without decoding escapes. HEAD gets the same kind
    // as GET, so leaving out the body is up to whoever sends the answer.
    if (path == "/stream.mjpg") return AnswerKind::Stream;
    if (path == "/snapshot.jpg") return AnswerKind::Snapshot;
    if (path == "/status.json") return AnswerKind::Status;
    if (path == "/") return AnswerKind::Page;
    return AnswerKind::NotFound;
}

std::optional<AnswerKind> AnswerRawRequest(std::string_view bytes, const AccessRules& rules) {
    http::request_parser<http::empty_body> parser;
    // The limit has to be set before the first put, which is where the parser applies it.
    parser.header_limit(static_cast<std::uint32_t>(HEADER_LIMIT));
    boost::beast::error_code error;
    while (!parser.is_done()) {
        const std::size_t nUsed =
            parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
        // need_more arrives as an error though the request may be sound so far, so it must be
        // tested before the general case, which would call an incomplete request malformed.
        if (error == http::error::need_more) {
            return std::nullopt;
        }
        if (error == http::error::header_limit) {
            return AnswerKind::HeadersTooLarge;
        }
        if (error) {
            return AnswerKind::BadRequest;
        }
        // One put may use only part of the bytes, so the next round must start at the first unused
        // one.
        bytes.remove_prefix(nUsed);
    }
    return ChooseAnswer(FactsOf(parser.get()), rules);
}

int StatusCodeOf(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Stream:
        case AnswerKind::Snapshot:
        case AnswerKind::Status:
        case AnswerKind::Page:
            return 200;
        case AnswerKind::BadRequest:
            return 400;
        case AnswerKind::Unauthorized:
            return 401;
        case AnswerKind::Forbidden:
            return 403;
        case AnswerKind::NotFound:
            return 404;
        case AnswerKind::MethodNotAllowed:
            return 405;
        case AnswerKind::HeadersTooLarge:
            return 431;
    }
    // The switch has no default, so a compiler can warn when a new kind lacks its case. Only a
    // value outside the listed kinds gets here.
    return 500;
}
