// moravik-capture's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/FileNameTemplate.h"
#include "share/ListenAddress.h"

struct CaptureOptions {
    bool bHelp = false;
    bool bListPorts = false;
    std::string strPort;  // empty: the only port there is
    std::optional<std::uint32_t> nRate;
    std::int64_t nCount = 1;  // 0: until stopped
    double dInterval = 0;     // seconds between requests, from the start; 0: as fast as answered
    std::optional<double> dDuration;  // seconds
    std::string strFolder;            // empty: the current folder; "-": standard output
    CFileNameTemplate nameTemplate;   // the saved files' names
    bool bJson = false;
    bool bQuiet = false;
    double dTimeout = 0;  // seconds a request may go unanswered; 0: DEFAULT_TIMEOUT
    bool bReconnect = true;
    std::string strRecord;   // the film every saved picture goes into; empty: none
    double dRecordRate = 0;  // frames a second the film plays at; 0: at the real times
    // --serve [ADDR:]PORT: the camera is shared as a local MJPEG stream while the run lasts.
    std::optional<ListenAddress> serve;
    std::string strAllowOrigin;  // --allow-origin: the stream's CORS answer; empty: none
    bool bNewToken = false;      // --new-token: the stream's token is made anew
    int nMaxViewers = 32;        // --max-viewers
    // Pictures are saved as files: always, but while serving only when --folder, --name or
    // --record asks for it, so a stream left running fills no disk.
    bool bSave = true;

    // Frames a second a film may play at: a picture a minute to a thousand a second.
    static constexpr double MIN_RECORD_RATE = 1.0 / 60;
    static constexpr double MAX_RECORD_RATE = 1000;

    // Long enough for a Bluetooth camera that drops off to come back once.
    static constexpr double DEFAULT_TIMEOUT = 15;

    // --folder -: every picture goes to standard output, back to back, and no file stays.
    bool ToStandardOutput() const { return strFolder == "-"; }
};

// Parses the arguments after the program's name; one line for the user for an unknown option
// or a value that is not of its kind.
OutcomeOf<CaptureOptions> ParseCaptureOptions(const std::vector<std::string>& args);

// What --help shows, the exit statuses included.
std::string CaptureHelp();
