// The stream server's figures, with viewers that are plain blocking sockets on loopback in this
// process: how long from Publish until a viewer holds the whole picture, what the server's thread
// spends per picture and viewer, and the resident memory that viewers, many or stuck, cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProcessSample.h"
#include "bench/ThreadSample.h"
#include "share/StreamServer.h"
#include "support/TestImages.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// About 50 KB, as a 640x480 picture from the camera.
std::shared_ptr<const Bytes> Picture(std::uint32_t nNumber) {
    static const Bytes photo = ReadTestImage("plasma_640x480.jpg");
    return std::make_shared<const Bytes>(WithNumber(photo, nNumber));
}

std::unique_ptr<CStreamServer> StartServer(int nMaxViewers) {
    StreamOptions options;
    options.strAddress = "127.0.0.1";
    options.nPort = 0;
    options.nMaxViewers = nMaxViewers;
    auto server = CStreamServer::Start(options);
    if (!server) {
        throw std::runtime_error(server.Line());
    }
    return std::move(*server);
}

// A stream viewer that reads with blocking calls; the first picture it reads is the one it
// joined with.
class CViewer {
public:
    CViewer(asio::io_context& io, std::uint16_t nPort, int nReceiveBuffer = 0) : m_socket(io) {
        m_socket.open(tcp::v4());
        if (nReceiveBuffer > 0) {
            m_socket.set_option(asio::socket_base::receive_buffer_size(nReceiveBuffer));
        }
        m_socket.connect({asio::ip::address_v4::loopback(), nPort});
        const std::string strRequest = "GET /stream.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        asio::write(m_socket, asio::buffer(strRequest));
    }

    void ReadHead() {
        const std::size_t nEnd = asio::read_until(m_socket, m_buffer, "\r\n\r\n");
        m_buffer.consume(nEnd);
    }

    // One whole part: its head, its bytes and the line after them, read through small buffers
    // that stay small, so that this process's memory shows the server's.
    void ReadPart() {
        const std::size_t nEnd = asio::read_until(m_socket, m_buffer, "\r\n\r\n");
        const std::string strHead(asio::buffers_begin(m_buffer.data()),
                                  asio::buffers_begin(m_buffer.data()) + static_cast<long>(nEnd));
        m_buffer.consume(nEnd);
        const std::size_t nAt = strHead.find("Content-Length: ");
        if (nAt == std::string::npos) {
            throw std::runtime_error("a part without its length: " + strHead);
        }
        std::size_t nLeft = std::stoul(strHead.substr(nAt + 16)) + 2;
        const std::size_t nBuffered = std::min(nLeft, m_buffer.size());
        m_buffer.consume(nBuffered);
        nLeft -= nBuffered;
        while (nLeft > 0) {
            nLeft -= m_socket.read_some(asio::buffer(m_chunk, std::min(nLeft, sizeof m_chunk)));
        }
    }

private:
    tcp::socket m_socket;
    asio::streambuf m_buffer{1024};
    // Where the bytes go; one for all, as nobody looks at them.
    static thread_local char m_chunk[4096];
};

thread_local char CViewer::m_chunk[4096];

double Percentile(std::vector<double> values, double dFraction) {
    std::sort(values.begin(), values.end());
    const auto nAt = static_cast<std::size_t>(dFraction * static_cast<double>(values.size() - 1));
    return values.at(nAt);
}

std::set<std::int32_t> Tids() {
    std::set<std::int32_t> tids;
    for (const ThreadSample& thread : ThreadSample::TakeAll()) {
        tids.insert(thread.nTid);
    }
    return tids;
}

double RunSeconds(std::int32_t nTid) {
    for (const ThreadSample& thread : ThreadSample::TakeAll()) {
        if (thread.nTid == nTid) {
            return thread.dRunSeconds;
        }
    }
    throw std::runtime_error("the server's thread is gone");
}

// Each iteration publishes one picture and waits until every viewer, each reading on a thread of
// its own, holds all of it; the time from Publish to each viewer's last byte is one sample.
// nViewers on the stream, each past its answer's head and holding the first picture.
std::vector<std::unique_ptr<CViewer>> ConnectViewers(asio::io_context& io, std::uint16_t nPort,
                                                     int nViewers) {
    std::vector<std::unique_ptr<CViewer>> viewers;
    for (int k = 0; k < nViewers; ++k) {
        viewers.push_back(std::make_unique<CViewer>(io, nPort));
        viewers.back()->ReadHead();
        viewers.back()->ReadPart();
    }
    return viewers;
}

void BM_PublishToViewer(benchmark::State& state) {
    const int nViewers = static_cast<int>(state.range(0));
    const std::set<std::int32_t> before = Tids();
    const auto server = StartServer(nViewers);
    std::int32_t nServerTid = 0;
    for (std::int32_t nTid : Tids()) {
        if (!before.contains(nTid)) {
            nServerTid = nTid;
        }
    }
    server->Publish(Picture(0), std::chrono::system_clock::now());

    asio::io_context io;
    std::vector<std::unique_ptr<CViewer>> viewers = ConnectViewers(io, server->Port(), nViewers);

    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t nPublished = 0;  // under mutex, as the times below
    int nHolding = 0;
    bool bStop = false;
    Clock::time_point published;
    std::vector<double> samples;
    std::vector<std::thread> readers;
    for (int k = 0; k < nViewers; ++k) {
        readers.emplace_back([&, pViewer = viewers[static_cast<std::size_t>(k)].get()] {
            std::uint64_t nSeen = 0;
            for (;;) {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return bStop || nPublished > nSeen; });
                    if (bStop) {
                        return;
                    }
                    nSeen = nPublished;
                }
                pViewer->ReadPart();
                const auto held = Clock::now();
                std::lock_guard lock(mutex);
                samples.push_back(
                    std::chrono::duration<double, std::micro>(held - published).count());
                ++nHolding;
                changed.notify_all();
            }
        });
    }

    const double dServerBefore = RunSeconds(nServerTid);
    std::uint32_t nNumber = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const auto picture = Picture(nNumber++);
        state.ResumeTiming();
        {
            std::lock_guard lock(mutex);
            nHolding = 0;
            published = Clock::now();
            ++nPublished;
        }
        server->Publish(picture, std::chrono::system_clock::now());
        changed.notify_all();
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return nHolding == nViewers; });
    }
    const double dServerSeconds = RunSeconds(nServerTid) - dServerBefore;
    {
        std::lock_guard lock(mutex);
        bStop = true;
    }
    changed.notify_all();
    for (std::thread& reader : readers) {
        reader.join();
    }
    state.counters["median_us"] = Percentile(samples, 0.5);
    state.counters["p99_us"] = Percentile(samples, 0.99);
    state.counters["server_us_per_picture_per_viewer"] =
        dServerSeconds * 1e6 / static_cast<double>(state.iterations() * nViewers);
}
BENCHMARK(BM_PublishToViewer)->Arg(1)->Arg(10)->Iterations(300)->UseRealTime();

// Resident memory the server grows by with viewers connected while pictures come: many that keep
// up, or a few that keep up and one that reads nothing (its socket full, never dropped here).
void BM_ResidentMemory(benchmark::State& state) {
    const bool bStuck = state.range(0) == 0;
    const int nViewers = bStuck ? 1 : static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::int64_t nBeforeKb = ProcessSample::Take().nRssKb;
        const auto server = StartServer(nViewers + 1);
        server->Publish(Picture(0), std::chrono::system_clock::now());
        asio::io_context io;
        std::vector<std::unique_ptr<CViewer>> viewers =
            ConnectViewers(io, server->Port(), nViewers);
        std::unique_ptr<CViewer> stuck;
        if (bStuck) {
            stuck = std::make_unique<CViewer>(io, server->Port(), 4096);
        }
        // 200 pictures, 10 MB, each read whole by every viewer that keeps up.
        for (std::uint32_t n = 1; n <= 200; ++n) {
            server->Publish(Picture(n), std::chrono::system_clock::now());
            for (auto& viewer : viewers) {
                viewer->ReadPart();
            }
        }
        const std::int64_t nAfterKb = ProcessSample::Take().nRssKb;
        state.counters["rss_growth_kb"] = static_cast<double>(nAfterKb - nBeforeKb);
        state.counters["viewers"] = nViewers + (bStuck ? 1 : 0);
    }
}
// 0: one viewer that keeps up and one stuck.
BENCHMARK(BM_ResidentMemory)->Arg(100)->Arg(0)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
