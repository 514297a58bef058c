#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "share/RequestRules.h"

namespace {

const AccessRules LOOPBACK{true, ""};
const AccessRules NETWORK{false, "s3cret-Token_x"};
const AccessRules LOOPBACK_WITH_TOKEN{true, "s3cret-Token_x"};

struct RawCase {
    const char* pszWhat;
    const AccessRules* pRules;
    std::string strRequest;
    std::optional<AnswerKind> answer;
};

std::string Get(const std::string& strTarget, const std::string& strFields = "") {
    return "GET " + strTarget + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n" + strFields + "\r\n";
}

std::string WithHost(const std::string& strHost) {
    return "GET / HTTP/1.1\r\nHost: " + strHost + "\r\n\r\n";
}

// base64("anyone:s3cret-Token_x"), base64("s3cret-Token_x:wrong")
const std::string BASIC_RIGHT = "Authorization: Basic YW55b25lOnMzY3JldC1Ub2tlbl94\r\n";
const std::string BASIC_USER_NAME_ONLY = "Authorization: Basic czNjcmV0LVRva2VuX3g6d3Jvbmc=\r\n";

TEST(RequestRules, RawRequestsGetTheirAnswers) {
    using K = AnswerKind;
    const RawCase cases[] = {
        {"the page", &LOOPBACK, Get("/"), K::Page},
        {"the stream", &LOOPBACK, Get("/stream.mjpg"), K::Stream},
        {"a snapshot by HEAD", &LOOPBACK, "HEAD /snapshot.jpg HTTP/1.1\r\nHost: localhost\r\n\r\n",
         K::Snapshot},
        {"the status", &LOOPBACK, Get("/status.json?x=1"), K::Status},
        {"an unknown path", &LOOPBACK, Get("/etc/passwd"), K::NotFound},
        {"a path climbing", &LOOPBACK, Get("/../stream.mjpg"), K::NotFound},
        {"POST", &LOOPBACK, "POST / HTTP/1.1\r\nHost: localhost\r\n\r\n", K::MethodNotAllowed},
        {"an unknown method", &LOOPBACK, "BREW / HTTP/1.1\r\nHost: localhost\r\n\r\n",
         K::MethodNotAllowed},
        {"localhost with a port", &LOOPBACK, WithHost("localhost:8080"), K::Page},
        {"LOCALHOST", &LOOPBACK, WithHost("LOCALHOST"), K::Page},
        {"127.1.2.3", &LOOPBACK, WithHost("127.1.2.3:1"), K::Page},
        {"[::1] with a port", &LOOPBACK, WithHost("[::1]:8080"), K::Page},
        {"a name of elsewhere", &LOOPBACK, WithHost("camera.example.com"), K::Forbidden},
        {"a name that starts like loopback", &LOOPBACK, WithHost("127.0.0.1.example.com"),
         K::Forbidden},
        {"localhost as a subdomain", &LOOPBACK, WithHost("localhost.example.com"), K::Forbidden},
        {"another address", &LOOPBACK, WithHost("192.168.1.2:8080"), K::Forbidden},
        {"128.0.0.1", &LOOPBACK, WithHost("128.0.0.1"), K::Forbidden},
        {"127.0.0.256", &LOOPBACK, WithHost("127.0.0.256"), K::Forbidden},
        {"a port that is no number", &LOOPBACK, WithHost("localhost:80x"), K::Forbidden},
        {"another IPv6 address", &LOOPBACK, WithHost("[::2]"), K::Forbidden},
        {"elsewhere, even on an unknown path", &LOOPBACK,
         "GET /nope HTTP/1.1\r\nHost: evil.example\r\n\r\n", K::Forbidden},
        {"no Host (HTTP/1.0)", &LOOPBACK, "GET / HTTP/1.0\r\n\r\n", K::Page},
        {"two Host fields", &LOOPBACK, Get("/", "Host: evil.example\r\n"), K::BadRequest},
        {"not HTTP", &LOOPBACK, "HELLO THERE\r\n\r\n", K::BadRequest},
        {"an asterisk target", &LOOPBACK, "GET * HTTP/1.1\r\nHost: localhost\r\n\r\n",
         K::BadRequest},
        {"a body", &LOOPBACK, Get("/", "Content-Length: 5\r\n") + "hello", K::BadRequest},
        {"headers over 8 KiB", &LOOPBACK, Get("/", "X-Filler: " + std::string(9000, 'a') + "\r\n"),
         K::HeadersTooLarge},
        {"headers just under 8 KiB", &LOOPBACK,
         Get("/", "X-Filler: " + std::string(8000, 'a') + "\r\n"), K::Page},
        {"half a request", &LOOPBACK, "GET / HTTP/1.1\r\nHost: loc", std::nullopt},

        {"no token, the page", &NETWORK, Get("/"), K::Unauthorized},
        {"no token, the stream", &NETWORK, Get("/stream.mjpg"), K::Unauthorized},
        {"no token, the snapshot", &NETWORK, Get("/snapshot.jpg"), K::Unauthorized},
        {"no token, the status", &NETWORK, Get("/status.json"), K::Unauthorized},
        {"no token, an unknown path", &NETWORK, Get("/nope"), K::Unauthorized},
        {"no token, POST", &NETWORK, "POST / HTTP/1.1\r\nHost: x\r\n\r\n", K::Unauthorized},
        {"token in the query", &NETWORK, Get("/stream.mjpg?token=s3cret-Token_x"), K::Stream},
        {"token after another parameter", &NETWORK, Get("/?a=1&token=s3cret-Token_x"), K::Page},
        {"token percent-escaped", &NETWORK, Get("/?token=s3cret%2DToken_x"), K::Page},
        {"a wrong token", &NETWORK, Get("/?token=s3cret-Token_y"), K::Unauthorized},
        {"the token's beginning", &NETWORK, Get("/?token=s3cret-Token"), K::Unauthorized},
        {"the token and more", &NETWORK, Get("/?token=s3cret-Token_xx"), K::Unauthorized},
        {"a token parameter of another name", &NETWORK, Get("/?xtoken=s3cret-Token_x"),
         K::Unauthorized},
        {"Bearer", &NETWORK, Get("/status.json", "Authorization: Bearer s3cret-Token_x\r\n"),
         K::Status},
        {"bearer in small letters", &NETWORK,
         Get("/status.json", "Authorization: bearer s3cret-Token_x\r\n"), K::Status},
        {"a wrong Bearer", &NETWORK, Get("/", "Authorization: Bearer nope\r\n"), K::Unauthorized},
        {"Basic, any user", &NETWORK, Get("/snapshot.jpg", BASIC_RIGHT), K::Snapshot},
        {"Basic with the token as user name", &NETWORK, Get("/", BASIC_USER_NAME_ONLY),
         K::Unauthorized},
        {"Basic that is no base64", &NETWORK, Get("/", "Authorization: Basic !!!\r\n"),
         K::Unauthorized},
        {"token given, then a wrong method", &NETWORK,
         "DELETE /?token=s3cret-Token_x HTTP/1.1\r\nHost: x\r\n\r\n", K::MethodNotAllowed},
        {"token given, unknown path", &NETWORK, Get("/nope?token=s3cret-Token_x"), K::NotFound},
        {"any name beyond loopback", &NETWORK,
         "GET /?token=s3cret-Token_x HTTP/1.1\r\nHost: camera.lan\r\n\r\n", K::Page},

        {"a loopback token asked for too", &LOOPBACK_WITH_TOKEN, Get("/"), K::Unauthorized},
        {"the name is looked at before the token", &LOOPBACK_WITH_TOKEN,
         "GET /?token=s3cret-Token_x HTTP/1.1\r\nHost: evil.example\r\n\r\n", K::Forbidden},
    };
    for (const RawCase& c : cases) {
        EXPECT_EQ(AnswerRawRequest(c.strRequest, *c.pRules), c.answer) << c.pszWhat;
    }
}

TEST(RequestRules, StatusCodes) {
    EXPECT_EQ(StatusCodeOf(AnswerKind::Stream), 200);
    EXPECT_EQ(StatusCodeOf(AnswerKind::BadRequest), 400);
    EXPECT_EQ(StatusCodeOf(AnswerKind::Unauthorized), 401);
    EXPECT_EQ(StatusCodeOf(AnswerKind::Forbidden), 403);
    EXPECT_EQ(StatusCodeOf(AnswerKind::NotFound), 404);
    EXPECT_EQ(StatusCodeOf(AnswerKind::MethodNotAllowed), 405);
    EXPECT_EQ(StatusCodeOf(AnswerKind::HeadersTooLarge), 431);
}

TEST(RequestRules, LoopbackAddresses) {
    for (const char* pszAddress : {"127.0.0.1", "127.255.0.9", "localhost", "::1"}) {
        EXPECT_TRUE(IsLoopbackAddress(pszAddress)) << pszAddress;
    }
    for (const char* pszAddress :
         {"0.0.0.0", "::", "192.168.0.1", "128.0.0.1", "127.0.0", "localhost.example.com", ""}) {
        EXPECT_FALSE(IsLoopbackAddress(pszAddress)) << pszAddress;
    }
}

}  // namespace
