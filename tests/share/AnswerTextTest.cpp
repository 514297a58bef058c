/*
 * Checks the texts an HTTP answer is made of: timestamp, status JSON, response heads and the HTML
 * page. Each test calls the text functions directly with fixed input, so no socket or server is
 * needed. Whole results are compared where the exact form matters, single fields where other
 * fields may be added.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "share/AnswerText.h"

namespace {

TEST(AnswerText, TimestampIsUtcWithMilliseconds) {
    // The last three digits, 789, are the milliseconds; the epoch below checks that zeros are
    // padded to full width.
    const std::chrono::system_clock::time_point time{std::chrono::milliseconds(1714566896789)};
    EXPECT_EQ(UtcTimestamp(time), "2024-05-01T12:34:56.789Z");
    EXPECT_EQ(UtcTimestamp(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(AnswerText, StatusIsJsonWithDotsWhateverTheLocale) {
    // A desktop language with a decimal comma, where the system has one.
    const std::string strBefore = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    StreamStatus status;
    // The quote and the backslash both have to be escaped, or the JSON string would end early.
    status.strPort = "COM\"3\\";
    status.strState = "not answering";
    status.dImagesPerSecond = 2.5;
    status.dBytesPerSecond = 1234.25;
    status.nSaved = 7;
    status.nDamaged = 1;
    // The largest 64-bit value: passed through a double it would come out as 18446744073709551616.
    status.nLost = 18446744073709551615u;
    const std::string strJson = StatusJson(status, 3);
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_ALL, strBefore.c_str());
    EXPECT_EQ(strJson,
              "{\"port\":\"COM\\\"3\\\\\",\"state\":\"not answering\",\"imagesPerSecond\":2.5,"
              "\"bytesPerSecond\":1234.25,\"saved\":7,\"damaged\":1,"
              "\"lost\":18446744073709551615,\"viewers\":3}\n");
}

TEST(AnswerText, HeadsSayNoStoreAndCorsOnlyWhenAsked) {
    StreamOptions options;
    const std::string strPlain = ResponseHead(AnswerKind::Page, options, "text/html", 10, true);
    // rfind with position 0 looks at the start alone, so this is a test for a prefix.
    EXPECT_EQ(strPlain.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    // The line breaks around the field show that it is a whole line of its own.
    EXPECT_NE(strPlain.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
    EXPECT_NE(strPlain.find("\r\nContent-Length: 10\r\n"), std::string::npos);
    EXPECT_EQ(strPlain.find("Access-Control"), std::string::npos);

    options.strAllowOrigin = "https://example.org";
    const std::string strRefused =
        ResponseHead(AnswerKind::Unauthorized, options, "text/plain", 3, false);
    EXPECT_EQ(strRefused.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u);
    EXPECT_NE(strRefused.find("\r\nWWW-Authenticate: Basic realm=\"Moravik_BT\"\r\n"),
              std::string::npos);
    EXPECT_NE(strRefused.find("\r\nAccess-Control-Allow-Origin: https://example.org\r\n"),
              std::string::npos);
    EXPECT_NE(strRefused.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
    // The empty line ends the head; without it a client would read the body as more fields.
    EXPECT_EQ(strRefused.substr(strRefused.size() - 4), "\r\n\r\n");

    const std::string strBusy = UnavailableHead(options, true, 5);
    EXPECT_EQ(strBusy.rfind("HTTP/1.1 503 ", 0), 0u);
    EXPECT_NE(strBusy.find("\r\nRetry-After: 1\r\n"), std::string::npos);
}

TEST(AnswerText, PageKeepsTheTokenInItsAddresses) {
    // The closing quote right after the name shows that an empty token adds no query.
    EXPECT_NE(PageHtml("").find("src=\"stream.mjpg\""), std::string::npos);
    // A token the user chose may hold anything: it stays inside the attribute and the string.
    const std::string strPage = PageHtml("a b\"<c");
    // The blank becomes %20, the quote %22 and the less-than sign %3C.
    EXPECT_NE(strPage.find("src=\"stream.mjpg?token=a%20b%22%3Cc\""), std::string::npos);
    EXPECT_NE(strPage.find("\"status.json?token=a%20b%22%3Cc\""), std::string::npos);
    EXPECT_EQ(strPage.find("http"), std::string::npos);  // nothing from elsewhere
}

}  // namespace
