#include "capture/RecordLog.h"

#include <cstdio>
#include <span>

const char* const CRecordLog::HEADER =
    "picture,file,tick,shown_at_s,arrived_at_s,wall_clock_utc,bytes,width,height,cut_images,"
    "reconnects\n";

namespace {

// ISO 8601 in UTC with milliseconds, which spreadsheets and scripts read as it stands.
std::string UtcText(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = time_point_cast<milliseconds>(when);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss time{ms - day};
    char szText[40];
    std::snprintf(szText, sizeof(szText), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return szText;
}

}  // namespace

Outcome CRecordLog::WriteHeader() {
    return Write(HEADER);
}

Outcome CRecordLog::Append(const RecordRow& row) {
    return Write(FormatRow(row));
}

std::string CRecordLog::FormatRow(const RecordRow& row) {
    char szTimes[64];
    std::snprintf(szTimes, sizeof(szTimes), "%.6f,%.6f", row.dShownAt, row.dArrivedAt);
    return std::to_string(row.nPicture) + "," + std::to_string(row.nFile) + "," +
           std::to_string(row.nTick) + "," + szTimes + "," + UtcText(row.wallClock) + "," +
           std::to_string(row.nBytes) + "," + std::to_string(row.nWidth) + "," +
           std::to_string(row.nHeight) + "," + std::to_string(row.nCutImages) + "," +
           std::to_string(row.nReconnects) + "\n";
}

// A row is one write at the end, so a cut-off table ends with a whole row or a part of one that
// a reader sees has no line end.
Outcome CRecordLog::Write(const std::string& strText) {
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(strText.data());
    Outcome written = m_file.Write(m_nEnd, std::span<const std::uint8_t>(pBytes, strText.size()));
    if (written) {
        m_nEnd += strText.size();
    }
    return written;
}
