// The command line of camsim: what it parses into and the help text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One loss of the link, as a camera switched off or out of range: the terminal hangs up
// hangUpAfter after the first request it was sent, and when returnAfter is set a new terminal
// comes under the same link that long after the hang-up.
struct LinkDrop {
    std::chrono::milliseconds hangUpAfter{0};
    std::optional<std::chrono::milliseconds> returnAfter;
};

struct CamsimSettings {
    std::string strImages;      // folder of *.jpg/*.jpeg files; empty: generated pictures
    std::int32_t nWidth = 320;  // size of the generated picture
    std::int32_t nHeight = 240;
    std::int64_t nRate = 115200;  // line rate in baud; 0 sends as fast as the terminal takes
    std::int64_t nChunk = 0;      // bytes per paced write; 0: about 2 ms of line time
    std::int32_t nNoise = 0;      // random bytes sent before each image
    std::int64_t nCount = 0;      // images to send before stopping; 0 runs until stopped
    bool bQuiet = false;          // no line per image
    bool bLink = true;            // link the terminal into /dev under a serial port name
    std::string strLink;          // the link path; empty: the first free /dev/ttyUSB<k>
    bool bHelp = false;
    bool bListPorts = false;               // print the viewer's port list entries and stop
    std::int64_t nLoseEoi = 0;             // every Nth image goes without its FF D9; 0 never
    std::int64_t nLoseRequest = 0;         // every Nth request byte is ignored; 0 never
    double dDropRate = 0.0;                // chance of losing each byte sent
    std::optional<std::uint32_t> nSeed;    // for the lost bytes and the noise
    bool bThumbnail = false;               // pictures carry an EXIF thumbnail
    bool bFlood = false;                   // images back to back, requests ignored
    bool bNoAnswer = false;                // requests are read and never answered
    std::chrono::milliseconds latency{0};  // from a request to its answer's first byte
    std::chrono::milliseconds jitter{0};   // a random part added to each latency, up to this
    std::vector<LinkDrop> drops;           // in order; empty: the link never drops
};

// Pure: no I/O, callable from any thread.
class CCamsimOptions {
public:
    // Highest line rate accepted; well above what a serial camera runs at.
    static constexpr std::int64_t MAX_RATE = 100000000;
    static constexpr std::int32_t MIN_SIDE = 16;
    static constexpr std::int32_t MAX_SIDE = 4096;
    static constexpr std::int32_t MAX_NOISE = 1000000;
    static constexpr std::int64_t MAX_CHUNK = 65536;
    static constexpr double MAX_SECONDS = 86400.0;

    // Parses the arguments after the program name. On a mistake returns nothing and sets
    // *pError to a sentence naming the argument at fault.
    static std::optional<CamsimSettings> Parse(const std::vector<std::string>& args,
                                               std::string* pError);

    // The --help text: usage, every option, the line-rate arithmetic and an example.
    static std::string Usage();
};
