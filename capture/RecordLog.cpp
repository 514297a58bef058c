#include "capture/RecordLog.h"

#include <span>

#include "capture/DecimalText.h"
#include "capture/UtcText.h"

namespace {

// Quoted when it holds anything a CSV reader would split at: a film's name may.
std::string CsvField(const std::string& strText) {
    if (strText.find_first_of(",\"\r\n") == std::string::npos) {
        return strText;
    }
    std::string strField = "\"";
    for (const char c : strText) {
        strField += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return strField + "\"";
}

}  // namespace

const char* const CRecordLog::HEADER =
    "picture,file,tick,shown_at_s,arrived_at_s,wall_clock_utc,bytes,width,height,cut_images,"
    "reconnects,note\n";

Outcome CRecordLog::WriteHeader() {
    return Write(HEADER);
}

Outcome CRecordLog::Append(const RecordRow& row) {
    m_nRowAt = m_nEnd;
    Outcome written = Write(FormatRow(row));
    if (!written) {
        written.Also(m_file.Truncate(m_nEnd));
    }
    return written;
}

Outcome CRecordLog::TakeBack() {
    Outcome cut = m_file.Truncate(m_nRowAt);
    if (cut) {
        m_nEnd = m_nRowAt;
    }
    return cut;
}

std::string CRecordLog::FormatRow(const RecordRow& row) {
    return std::to_string(row.nPicture) + "," + std::to_string(row.nFile) + "," +
           std::to_string(row.nTick) + "," + DecimalText(row.dShownAt, 6) + "," +
           DecimalText(row.dArrivedAt, 6) + "," + UtcText(row.wallClock) + "," +
           std::to_string(row.nBytes) + "," + std::to_string(row.nWidth) + "," +
           std::to_string(row.nHeight) + "," + std::to_string(row.nCutImages) + "," +
           std::to_string(row.nReconnects) + "," + CsvField(row.strNote) + "\n";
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
