#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HttpTestClient.h"
#include "share/StreamServer.h"
#include "support/OutcomeAssert.h"
#include "support/TestImages.h"

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<const Bytes> Picture(std::uint32_t nNumber) {
    static const Bytes photo = ReadTestImage("plasma_320x240.jpg");
    return std::make_shared<const Bytes>(WithNumber(photo, nNumber));
}

std::unique_ptr<CStreamServer> StartOnLoopback(StreamOptions options = {}) {
    options.strAddress = "127.0.0.1";
    options.nPort = 0;
    OutcomeOf<std::unique_ptr<CStreamServer>> server = CStreamServer::Start(options);
    EXPECT_TRUE(Succeeded(server.Failure()));
    return server ? std::move(*server) : nullptr;
}

TEST(StreamServer, RefusesToStartWhereItWouldBeUnsafeOrCannot) {
    StreamOptions open;
    open.strAddress = "0.0.0.0";
    open.nPort = 0;
    const auto noToken = CStreamServer::Start(open);
    ASSERT_FALSE(noToken);
    EXPECT_NE(noToken.Line().find("token"), std::string::npos) << noToken.Line();

    StreamOptions bad;
    bad.strAddress = "camera.example";
    const auto badAddress = CStreamServer::Start(bad);
    ASSERT_FALSE(badAddress);
    EXPECT_NE(badAddress.Line().find("camera.example"), std::string::npos);

    const auto first = StartOnLoopback();
    ASSERT_TRUE(first);
    StreamOptions same;
    same.nPort = first->Port();
    const auto second = CStreamServer::Start(same);
    ASSERT_FALSE(second);
    EXPECT_NE(second.Line().find("in use"), std::string::npos) << second.Line();
    EXPECT_NE(second.Failure().nSystemCode, 0);
}

TEST(StreamServer, SnapshotIsTheNewestPictureAndStatusItsJson) {
    StreamOptions options;
    options.strAllowOrigin = "https://example.org";
    const auto server = StartOnLoopback(options);
    ASSERT_TRUE(server);
    {
        CHttpTestClient client(server->Port());
        ASSERT_TRUE(client.SendGet("/snapshot.jpg"));
        const auto answer = client.ReadAnswer();
        EXPECT_EQ(answer.nStatus, 503);
        EXPECT_EQ(CHttpTestClient::Field(answer.strHead, "Retry-After"), "1");
    }
    server->Publish(Picture(1), std::chrono::system_clock::now());
    const auto newest = Picture(2);
    server->Publish(newest, std::chrono::system_clock::now());
    StreamStatus status;
    status.strPort = "/dev/rfcomm0";
    status.strState = "open";
    status.dImagesPerSecond = 1.5;
    server->SetStatus(status);

    // One connection, kept alive from answer to answer.
    CHttpTestClient client(server->Port());
    ASSERT_TRUE(client.SendGet("/snapshot.jpg"));
    const auto snapshot = client.ReadAnswer();
    EXPECT_EQ(snapshot.nStatus, 200);
    EXPECT_EQ(CHttpTestClient::Field(snapshot.strHead, "Content-Type"), "image/jpeg");
    EXPECT_EQ(CHttpTestClient::Field(snapshot.strHead, "Cache-Control"), "no-store");
    EXPECT_EQ(CHttpTestClient::Field(snapshot.strHead, "Access-Control-Allow-Origin"),
              "https://example.org");
    EXPECT_EQ(snapshot.body, *newest);

    ASSERT_TRUE(client.SendGet("/status.json"));
    const auto json = client.ReadAnswer();
    EXPECT_EQ(json.nStatus, 200);
    EXPECT_EQ(std::string(json.body.begin(), json.body.end()),
              "{\"port\":\"/dev/rfcomm0\",\"state\":\"open\",\"imagesPerSecond\":1.5,"
              "\"bytesPerSecond\":0,\"saved\":0,\"damaged\":0,\"lost\":0,\"viewers\":0}\n");

    ASSERT_TRUE(client.Send("HEAD /snapshot.jpg HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    const std::string strHead = client.ReadHead();
    EXPECT_EQ(CHttpTestClient::Field(strHead, "Content-Length"), std::to_string(newest->size()));
    ASSERT_TRUE(client.SendGet("/"));  // no body came after the HEAD's head
    EXPECT_EQ(client.ReadAnswer().nStatus, 200);
}

TEST(StreamServer, RefusalsReachTheClientWhole) {
    const auto server = StartOnLoopback();
    ASSERT_TRUE(server);
    struct Case {
        std::string strRequest;
        int nStatus;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: rebound.example\r\n\r\n", 403},
        {"GET /secret HTTP/1.1\r\nHost: localhost\r\n\r\n", 404},
        {"PUT / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", 405},
        {"GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", 431},
        {"\x16\x03\x01 not http\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        CHttpTestClient client(server->Port());
        ASSERT_TRUE(client.Send(c.strRequest));
        const auto answer = client.ReadAnswer();
        EXPECT_EQ(answer.nStatus, c.nStatus) << c.strRequest.substr(0, 40);
        EXPECT_EQ(CHttpTestClient::Field(answer.strHead, "Cache-Control"), "no-store");
        EXPECT_TRUE(client.SeesEnd());
    }
}

TEST(StreamServer, RequestNotCompleteInTimeIsClosed) {
    StreamOptions options;
    options.nRequestTimeoutMs = 300;
    const auto server = StartOnLoopback(options);
    ASSERT_TRUE(server);
    CHttpTestClient client(server->Port());
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: loc"));
    EXPECT_TRUE(client.SeesEnd());
}

TEST(StreamServer, StreamStartsWithTheNewestAndSendsEachPictureInOrder) {
    const auto server = StartOnLoopback();
    ASSERT_TRUE(server);
    server->Publish(Picture(1), std::chrono::system_clock::now());
    const std::chrono::system_clock::time_point arrived{std::chrono::milliseconds(1714566896789)};
    server->Publish(Picture(2), arrived);

    CHttpTestClient viewer(server->Port());
    ASSERT_TRUE(viewer.SendGet("/stream.mjpg"));
    const std::string strHead = viewer.ReadHead();
    EXPECT_EQ(strHead.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(CHttpTestClient::Field(strHead, "Content-Type"),
              "multipart/x-mixed-replace;boundary=moravikframe");
    const auto first = viewer.ReadPart();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->strHead.rfind("--moravikframe\r\n", 0), 0u);
    EXPECT_EQ(CHttpTestClient::Field(first->strHead, "Content-Type"), "image/jpeg");
    EXPECT_EQ(CHttpTestClient::Field(first->strHead, "X-Timestamp"), "2024-05-01T12:34:56.789Z");
    EXPECT_EQ(first->body, *Picture(2));
    EXPECT_EQ(server->Viewers(), 1);

    // Each picture reaches a viewer that keeps up; a quiet stream sends the last one again.
    for (std::uint32_t n = 3; n <= 6; ++n) {
        server->Publish(Picture(n), std::chrono::system_clock::now());
        std::optional<CHttpTestClient::Answer> part = viewer.ReadPart();
        while (part && part->body == *Picture(n - 1)) {
            part = viewer.ReadPart();
        }
        ASSERT_TRUE(part);
        EXPECT_EQ(part->body, *Picture(n)) << n;
    }
    const auto again = viewer.ReadPart();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, *Picture(6));
}

TEST(StreamServer, ViewersBeyondTheMostAreTurnedAwayAndStoppingClosesTheRest) {
    StreamOptions options;
    options.nMaxViewers = 2;
    auto server = StartOnLoopback(options);
    ASSERT_TRUE(server);
    server->Publish(Picture(1), std::chrono::system_clock::now());
    CHttpTestClient first(server->Port());
    CHttpTestClient second(server->Port());
    for (CHttpTestClient* pViewer : {&first, &second}) {
        ASSERT_TRUE(pViewer->SendGet("/stream.mjpg"));
        ASSERT_FALSE(pViewer->ReadHead().empty());
        ASSERT_TRUE(pViewer->ReadPart());  // joined
    }
    EXPECT_EQ(server->Viewers(), 2);
    CHttpTestClient third(server->Port());
    ASSERT_TRUE(third.SendGet("/stream.mjpg"));
    EXPECT_EQ(third.ReadAnswer().nStatus, 503);
    // A snapshot is no stream viewer.
    CHttpTestClient snapshot(server->Port());
    ASSERT_TRUE(snapshot.SendGet("/snapshot.jpg"));
    EXPECT_EQ(snapshot.ReadAnswer().nStatus, 200);

    server.reset();
    EXPECT_TRUE(first.SeesEnd());
    EXPECT_TRUE(second.SeesEnd());
}

TEST(StreamServer, UrlsNameEveryPathAndTheToken) {
    const auto server = StartOnLoopback();
    ASSERT_TRUE(server);
    const std::string strBase = "http://127.0.0.1:" + std::to_string(server->Port()) + "/";
    EXPECT_EQ(server->Urls(),
              (std::vector<std::string>{strBase + "stream.mjpg", strBase + "snapshot.jpg",
                                        strBase + "status.json", strBase}));
    StreamOptions options;
    options.strToken = "tok en";
    const auto guarded = StartOnLoopback(options);
    ASSERT_TRUE(guarded);
    EXPECT_EQ(guarded->Urls().at(0), "http://127.0.0.1:" + std::to_string(guarded->Port()) +
                                         "/stream.mjpg?token=tok%20en");
}

// A viewer that never reads: its socket fills, and it must cost the publisher and a viewer that
// keeps up nothing, until it is dropped, on every system, however it ends a write that waits.
TEST(StreamServer, ViewerThatTakesNothingHoldsUpNoOneAndIsDropped) {
    StreamOptions options;
    options.nIdleDropMs = 1500;
    const auto server = StartOnLoopback(options);
    ASSERT_TRUE(server);
    const Bytes photo = ReadTestImage("plasma_640x480.jpg");
    auto picture = [&photo](std::uint32_t n) {
        return std::make_shared<const Bytes>(WithNumber(photo, n));
    };
    server->Publish(picture(0), std::chrono::system_clock::now());

    CHttpTestClient stuck(server->Port(), 4096);
    ASSERT_TRUE(stuck.SendGet("/stream.mjpg"));
    CHttpTestClient fast(server->Port());
    ASSERT_TRUE(fast.SendGet("/stream.mjpg"));
    ASSERT_FALSE(fast.ReadHead().empty());
    ASSERT_TRUE(fast.ReadPart());
    ASSERT_EQ(server->Viewers(), 2);

    // Each picture goes out once the fast viewer has the one before, until the stuck one is
    // dropped; far more pictures than the stuck socket's buffers hold.
    Clock::duration longestPublish{};
    std::uint32_t n = 1;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (server->Viewers() == 2 && Clock::now() < deadline) {
        const auto expected = picture(n);
        const auto before = Clock::now();
        server->Publish(expected, std::chrono::system_clock::now());
        longestPublish = std::max(longestPublish, Clock::now() - before);
        std::optional<CHttpTestClient::Answer> part = fast.ReadPart();
        while (part && part->body != *expected) {
            part = fast.ReadPart();  // the one before, sent again
        }
        ASSERT_TRUE(part) << "the fast viewer got no picture " << n;
        ++n;
    }
    EXPECT_EQ(server->Viewers(), 1);
    EXPECT_GT(n, 20u);
    // A Publish that waited on the stuck viewer would take the drop's 1.5 s.
    EXPECT_LT(longestPublish, std::chrono::milliseconds(500));
    EXPECT_TRUE(stuck.SeesEnd());
}

// The pictures of a stream as read: each part's bytes, by the Content-Length of its head.
std::vector<Bytes> Parts(const std::string& strStream) {
    std::vector<Bytes> parts;
    std::size_t nAt = strStream.find("\r\n\r\n");  // the answer's head
    while (nAt != std::string::npos) {
        const std::size_t nHead = strStream.find("\r\n\r\n", nAt + 4);
        const std::size_t nLength = strStream.find("Content-Length: ", nAt);
        if (nHead == std::string::npos || nLength > nHead) {
            break;
        }
        const std::size_t nSize = std::stoul(strStream.substr(nLength + 16));
        if (nHead + 4 + nSize > strStream.size()) {
            break;  // the last part, not read whole
        }
        parts.emplace_back(strStream.begin() + static_cast<long>(nHead + 4),
                           strStream.begin() + static_cast<long>(nHead + 4 + nSize));
        nAt = nHead + 4 + nSize;
    }
    return parts;
}

// A viewer that reads 1 KB/s, slower than the camera sends, is not taken for gone: it gets
// the newest picture whenever it is ready for one, and a viewer that keeps up gets them all.
TEST(StreamServer, ViewerThatReadsSlowlyStaysAndSkipsPictures) {
    StreamOptions options;
    options.nIdleDropMs = 3000;
    const auto server = StartOnLoopback(options);
    ASSERT_TRUE(server);
    const Bytes photo = ReadTestImage("quadrants_320x32.jpg");
    std::vector<Bytes> published;  // by number
    auto picture = [&](std::uint32_t n) {
        published.push_back(WithNumber(photo, n));
        return std::make_shared<const Bytes>(published.back());
    };
    server->Publish(picture(0), std::chrono::system_clock::now());
    CHttpTestClient slow(server->Port(), 1024);
    ASSERT_TRUE(slow.SendGet("/stream.mjpg"));
    CHttpTestClient fast(server->Port());
    ASSERT_TRUE(fast.SendGet("/stream.mjpg"));
    ASSERT_FALSE(fast.ReadHead().empty());
    ASSERT_TRUE(fast.ReadPart());

    std::atomic<bool> bSlowDone{false};
    std::string strSlow;
    // Long enough to read past the pictures the sockets' buffers (about 10 KB) hold when the
    // slow viewer falls behind.
    std::thread slowReader([&] {
        strSlow = slow.ReadSlowly(1024, std::chrono::seconds(12));
        bSlowDone = true;
    });
    // The camera's pace: ten pictures a second, 8 KB/s.
    std::uint32_t n = 1;
    while (!bSlowDone) {
        const auto expected = picture(n);
        server->Publish(expected, std::chrono::system_clock::now());
        std::optional<CHttpTestClient::Answer> part = fast.ReadPart();
        while (part && part->body != *expected) {
            part = fast.ReadPart();
        }
        ASSERT_TRUE(part) << "the fast viewer got no picture " << n;
        ++n;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    slowReader.join();
    EXPECT_TRUE(slow.IsConnected());
    EXPECT_EQ(server->Viewers(), 2);

    const std::vector<Bytes> parts = Parts(strSlow);
    ASSERT_GE(parts.size(), 5u);
    std::uint32_t nLast = 0;
    bool bSkipped = false;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const auto found = std::find(published.begin(), published.end(), parts[k]);
        ASSERT_NE(found, published.end()) << "part " << k << " is no picture sent";
        const auto nNumber = static_cast<std::uint32_t>(found - published.begin());
        EXPECT_GE(nNumber, nLast) << "part " << k;
        bSkipped = bSkipped || nNumber > nLast + 1;
        nLast = nNumber;
    }
    EXPECT_TRUE(bSkipped) << "the slow viewer got every picture, so it was not slow";
}

}  // namespace
