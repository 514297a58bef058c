// What the stream server is told at its start, and what it reports about the camera's link.
#pragma once

#include <cstdint>
#include <string>

struct StreamOptions {
    // "127.0.0.1" (or "localhost") also listens on ::1 when the system has it.
    std::string strAddress = "127.0.0.1";
    // 0: any free port, as the tests ask.
    std::uint16_t nPort = 8080;
    // Required on an address other than loopback; on loopback, when given, it is asked for too.
    std::string strToken;
    // The Access-Control-Allow-Origin answer; empty: no CORS header at all.
    std::string strAllowOrigin;
    int nMaxViewers = 32;
    // A viewer that takes nothing for this long is dropped.
    int nIdleDropMs = 10000;
    // A request that has not come whole in this time is closed.
    int nRequestTimeoutMs = 10000;
};

// The link as /status.json shows it; the front end sets it, any thread.
struct StreamStatus {
    std::string strPort;
    // "open", "connecting", "lost", "not answering", "closed"
    std::string strState;
    double dImagesPerSecond = 0;
    double dBytesPerSecond = 0;
    std::uint64_t nSaved = 0;
    std::uint64_t nDamaged = 0;
    std::uint64_t nLost = 0;
};
