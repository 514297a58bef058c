// The stream server as real clients see it: curl, Python's JSON reader and ffmpeg, on Linux.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "share/StreamServer.h"
#include "support/OutcomeAssert.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "support/linux/ToolRun.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& strText) {
    return ShellQuoted(strText);
}

// curl's status code for the URL, the body written to file.
std::string Curl(const std::string& strUrl, const fs::path& file, const std::string& strArgs = "") {
    const ToolRun run = RunTool("curl -s -S --max-time 10 -o " + Quoted(file.string()) +
                                " -w '%{http_code}' " + strArgs + " " + Quoted(strUrl));
    return run.strOutput;
}

std::unique_ptr<CStreamServer> Start(const std::string& strAddress, const std::string& strToken) {
    StreamOptions options;
    options.strAddress = strAddress;
    options.nPort = 0;
    options.strToken = strToken;
    OutcomeOf<std::unique_ptr<CStreamServer>> server = CStreamServer::Start(options);
    EXPECT_TRUE(Succeeded(server.Failure()));
    return server ? std::move(*server) : nullptr;
}

class StreamClients : public testing::Test {
protected:
    CTempDir m_dir{"stream-clients"};
    const Bytes m_photo = ReadTestImage("plasma_320x240.jpg");
};

TEST_F(StreamClients, CurlAndPythonReadSnapshotStatusAndPage) {
    const auto server = Start("127.0.0.1", "");
    ASSERT_TRUE(server);
    const std::string strBase = "http://127.0.0.1:" + std::to_string(server->Port());
    const fs::path body = m_dir.Path() / "body";
    EXPECT_EQ(Curl(strBase + "/snapshot.jpg", body), "503");

    const auto picture = std::make_shared<const Bytes>(m_photo);
    server->Publish(picture, std::chrono::system_clock::now());
    StreamStatus status;
    status.strPort = "COM7";
    status.strState = "not answering";
    status.dImagesPerSecond = 0.25;
    status.nLost = 3;
    server->SetStatus(status);

    EXPECT_EQ(Curl(strBase + "/snapshot.jpg", body), "200");
    EXPECT_EQ(ReadFileBytes(body), *picture);

    EXPECT_EQ(Curl(strBase + "/status.json", body), "200");
    const ToolRun json = RunTool(
        "python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); "
        "print(s[\"port\"], s[\"state\"], s[\"imagesPerSecond\"], s[\"lost\"], s[\"viewers\"])' " +
        Quoted(body.string()));
    EXPECT_EQ(json.nStatus, 0) << json.strOutput;
    EXPECT_EQ(json.strOutput, "COM7 not answering 0.25 3 0\n");

    EXPECT_EQ(Curl(strBase + "/", body), "200");
    const Bytes page = ReadFileBytes(body);
    EXPECT_NE(std::string(page.begin(), page.end()).find("<img id=\"stream\" src=\"stream.mjpg\""),
              std::string::npos);

    // A page of elsewhere whose name was pointed at 127.0.0.1.
    EXPECT_EQ(Curl(strBase + "/snapshot.jpg", body, "-H 'Host: rebound.example:8080'"), "403");
}

TEST_F(StreamClients, FfmpegGetsPublishedPicturesByteForByteInOrder) {
    const auto server = Start("127.0.0.1", "");
    ASSERT_TRUE(server);
    std::vector<Bytes> published;
    std::map<Bytes, std::size_t> numberOf;
    for (std::uint32_t n = 0; n < 400; ++n) {
        published.push_back(WithNumber(m_photo, n));
        numberOf[published.back()] = n;
    }
    const fs::path pattern = m_dir.Path() / "p%03d.jpg";
    ToolRun ffmpeg;
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    std::thread reader([&] {
        const ToolRun run =
            RunTool("ffmpeg -nostdin -loglevel error -rw_timeout 10000000 -i " +
                    Quoted("http://127.0.0.1:" + std::to_string(server->Port()) + "/stream.mjpg") +
                    " -frames:v 12 -c copy -f image2 " + Quoted(pattern.string()));
        std::lock_guard lock(mutex);
        ffmpeg = run;
        bDone = true;
        done.notify_one();
    });
    // A camera's pace, until ffmpeg has its pictures.
    std::size_t nNext = 0;
    {
        std::unique_lock lock(mutex);
        while (!bDone && nNext < published.size()) {
            server->Publish(std::make_shared<const Bytes>(published[nNext]),
                            std::chrono::system_clock::now());
            ++nNext;
            done.wait_for(lock, std::chrono::milliseconds(40));
        }
    }
    reader.join();
    ASSERT_EQ(ffmpeg.nStatus, 0) << ffmpeg.strOutput;

    std::vector<std::size_t> numbers;
    auto file = [this](int n) {
        char szName[16];
        std::snprintf(szName, sizeof szName, "p%03d.jpg", n);
        return m_dir.Path() / szName;
    };
    for (int n = 1; fs::exists(file(n)); ++n) {
        const auto found = numberOf.find(ReadFileBytes(file(n)));
        ASSERT_NE(found, numberOf.end()) << "picture " << n << " is none that was published";
        numbers.push_back(found->second);
    }
    EXPECT_EQ(numbers.size(), 12u);
    // In order; a picture sent again while none came may repeat, none goes back.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_GT(numbers.back(), numbers.front());
}

TEST_F(StreamClients, BeyondLoopbackEveryPathNeedsTheTokenInAnyOfItsForms) {
    const std::string strToken = "Zq9-_x7LmN0pQrStUvWxYz0123456789";
    const auto server = Start("0.0.0.0", strToken);
    ASSERT_TRUE(server);
    const auto picture = std::make_shared<const Bytes>(m_photo);
    server->Publish(picture, std::chrono::system_clock::now());
    const std::string strBase = "http://127.0.0.1:" + std::to_string(server->Port());
    const fs::path body = m_dir.Path() / "body";
    const fs::path head = m_dir.Path() / "head";

    for (const char* pszPath : {"/", "/stream.mjpg", "/snapshot.jpg", "/status.json", "/nope"}) {
        EXPECT_EQ(Curl(strBase + pszPath, body, "-D " + Quoted(head.string())), "401") << pszPath;
        const Bytes fields = ReadFileBytes(head);
        EXPECT_NE(std::string(fields.begin(), fields.end())
                      .find("WWW-Authenticate: Basic realm=\"Moravik_BT\""),
                  std::string::npos)
            << pszPath;
    }
    EXPECT_EQ(Curl(strBase + "/snapshot.jpg?token=wrong" + strToken, body), "401");
    EXPECT_EQ(Curl(strBase + "/snapshot.jpg", body, "-u " + Quoted("viewer:wrong")), "401");

    const std::string forms[][2] = {
        {"/snapshot.jpg?token=" + strToken, ""},
        {"/snapshot.jpg", "-H " + Quoted("Authorization: Bearer " + strToken)},
        {"/snapshot.jpg", "-u " + Quoted("anyone:" + strToken)},
    };
    for (const auto& form : forms) {
        fs::remove(body);
        EXPECT_EQ(Curl(strBase + form[0], body, form[1]), "200") << form[0] << form[1];
        EXPECT_EQ(ReadFileBytes(body), *picture) << form[0] << form[1];
    }
    // The page keeps the token in the addresses it uses.
    EXPECT_EQ(Curl(server->Urls().back(), body), "200");
    const Bytes page = ReadFileBytes(body);
    EXPECT_NE(std::string(page.begin(), page.end()).find("stream.mjpg?token=" + strToken),
              std::string::npos);
}

}  // namespace
