// What moravik-capture tells: a line per saved file or a JSON object per event on standard
// output, errors on standard error, and a progress line for a person watching a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CCaptureReport {
public:
    // With bJson every event is one JSON object a line on pOut, otherwise only saved files are,
    // as their paths. bProgress: pErr is a terminal that a person watches.
    CCaptureReport(std::FILE* pOut, std::FILE* pErr, bool bJson, bool bProgress);

    // Without them, a saved file is no line (its bytes go to standard output instead).
    void SetFileLines(bool bOn) { m_bFileLines = bOn; }

    void Saved(std::int32_t nNumber, const std::string& strPath, std::int32_t nBytes,
               std::chrono::system_clock::time_point arrived, double dSeconds);
    // A picture that went elsewhere than a file (standard output, the stream alone).
    void Picture(std::int32_t nBytes, std::chrono::system_clock::time_point arrived,
                 double dSeconds);
    // The camera is shared at these addresses: on standard error, and as an event.
    void Sharing(const std::vector<std::string>& urls);
    void LinkLost(const std::string& strPort);
    void Reconnected(const std::string& strPort);
    void NoAnswer(const std::string& strPort);
    // Something the user should know that does not end the run (a port whose driver would not
    // take the line settings): on standard error, and as an event.
    void Note(const std::string& strLine);
    // The film ended whole: nPictures pictures over dSeconds.
    void Recorded(const std::string& strPath, std::uint64_t nPictures, double dSeconds);
    // The run ends with status nStatus because of strLine: on standard error, and as an event.
    void Error(int nStatus, const std::string& strLine);
    // Rewrites the progress line, at most a few times a second.
    void Progress(const std::string& strLine, std::chrono::steady_clock::time_point now);

    // A JSON string literal of strText (UTF-8), quotes included.
    static std::string JsonString(const std::string& strText);

private:
    void Event(const std::string& strName, const std::string& strFields);
    void ClearProgress();

    std::FILE* m_pOut;
    std::FILE* m_pErr;
    bool m_bJson;
    bool m_bProgress;
    bool m_bProgressShown = false;
    bool m_bFileLines = true;
    std::chrono::steady_clock::time_point m_lastProgress;
};
