// The table beside a recording: one row per picture, for those who analyse their recordings.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/Outcome.h"
#include "files/IRecordFile.h"

// What a row tells of one picture.
struct RecordRow {
    std::uint64_t nPicture = 0;  // its place in the recording, from 0
    std::int32_t nFile = -1;     // the number of its saved file; -1: none
    std::uint64_t nTick = 0;     // where it stands in the film, in ticks
    double dShownAt = 0;         // the same in seconds from the film's start
    double dArrivedAt = 0;       // seconds after the first picture came (steady clock)
    std::chrono::system_clock::time_point wallClock;  // when it came, by the system's clock
    std::int32_t nBytes = 0;
    std::int32_t nWidth = 0;  // 0 x 0: not read from the picture
    std::int32_t nHeight = 0;
    std::uint32_t nCutImages = 0;   // images begun and lost since the picture before
    std::uint32_t nReconnects = 0;  // times the link came back since the picture before
    std::string strNote;            // why a film begins here, in a film that continues another
};

// CSV with a header line, appended a row at a time into file, which outlives the log; a cut-off
// recording's table ends with whole rows up to where it stopped. The owner's thread only.
class CRecordLog {
public:
    explicit CRecordLog(IRecordFile& file) : m_file(file) {}

    Outcome WriteHeader();
    // A row that cannot be written whole is cut off again, so the table ends with whole rows.
    Outcome Append(const RecordRow& row);
    // Cuts the last row appended off again: its picture did not make it into the film.
    Outcome TakeBack();

    // The row as it stands in the file, with its line end.
    static std::string FormatRow(const RecordRow& row);
    static const char* const HEADER;

private:
    Outcome Write(const std::string& strText);

    IRecordFile& m_file;
    std::uint64_t m_nEnd = 0;
    std::uint64_t m_nRowAt = 0;  // where the last row begins
};
