// Linux alone for now: under Wine a write to a viewer whose buffers are full was not ended by the
// drop's timeout (the viewer stayed for 60 s); whether Windows itself does so is not known yet.
#include <gtest/gtest.h>

#include <algorithm>

#include "HttpTestClient.h"
#include "share/StreamServer.h"
#include "support/OutcomeAssert.h"
#include "support/TestImages.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<CStreamServer> StartOnLoopback(StreamOptions options = {}) {
    options.strAddress = "127.0.0.1";
    options.nPort = 0;
    OutcomeOf<std::unique_ptr<CStreamServer>> server = CStreamServer::Start(options);
    EXPECT_TRUE(Succeeded(server.Failure()));
    return server ? std::move(*server) : nullptr;
}

// A viewer that never reads: its socket fills, and it must cost the publisher and a viewer that
// keeps up nothing, until it is dropped.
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
    const auto deadline = Clock::now() + std::chrono::seconds(60);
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
    EXPECT_GT(n, 50u);
    // A Publish that waited on the stuck viewer would take the drop's 1.5 s.
    EXPECT_LT(longestPublish, std::chrono::milliseconds(500));
    EXPECT_TRUE(stuck.SeesEnd());
}

}  // namespace
