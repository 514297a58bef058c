/*
 * Writes the run's events to two streams: results to m_pOut and messages for a person to m_pErr.
 * With JSON on, Event turns each event into one object on a line of its own; without it, a saved
 * picture is just its path. A progress line may be standing on the terminal, rewritten in place,
 * so the methods that print a line call ClearProgress first.
 */
#include "app/cli/CaptureReport.h"

#include "capture/DecimalText.h"
#include "capture/UtcText.h"

namespace {
// The shortest time between two redraws of a standing progress line.
constexpr std::chrono::milliseconds PROGRESS_EVERY{250};
constexpr int PROGRESS_WIDTH = 79;  // one line of the narrowest usual terminal
}  // namespace

CCaptureReport::CCaptureReport(std::FILE* pOut, std::FILE* pErr, bool bJson, bool bProgress)
    : m_pOut(pOut), m_pErr(pErr), m_bJson(bJson), m_bProgress(bProgress) {}

std::string CCaptureReport::JsonString(const std::string& strText) {
    std::string strJson = "\"";
    for (const char c : strText) {
        // Where char is signed, the bytes of a UTF-8 character above ASCII are negative and would
        // pass for control characters in the comparison with 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            strJson += '\\';
            strJson += c;
        } else if (u < 0x20) {
            // Six characters and the closing null need 7 bytes.
            char szEscape[8];
            std::snprintf(szEscape, sizeof(szEscape), "\\u%04x", u);
            strJson += szEscape;
        } else {
            strJson += c;  // UTF-8 passes as it is
        }
    }
    return strJson + "\"";
}

// A line on standard output goes out at once: a script reads it as the event happens.
void CCaptureReport::Event(const std::string& strName, const std::string& strFields) {
    if (!m_bJson) {
        return;
    }
    ClearProgress();
    // strFields is pasted in as it is: it must be empty or begin with a comma, with its texts
    // already passed through JsonString. The event name is not escaped, so it has to be a plain
    // word.
    std::fprintf(m_pOut, "{\"event\":\"%s\"%s}\n", strName.c_str(), strFields.c_str());
    std::fflush(m_pOut);
}

void CCaptureReport::Saved(std::int32_t nNumber, const std::string& strPath, std::int32_t nBytes,
                           std::chrono::system_clock::time_point arrived, double dSeconds) {
    if (!m_bJson) {
        if (!m_bFileLines) {
            return;
        }
        ClearProgress();
        std::fprintf(m_pOut, "%s\n", strPath.c_str());
        std::fflush(m_pOut);
        return;
    }
    const std::string strSeconds = DecimalText(dSeconds, 3);
    Event("saved", ",\"number\":" + std::to_string(nNumber) + ",\"path\":" + JsonString(strPath) +
                       ",\"bytes\":" + std::to_string(nBytes) + ",\"time\":\"" + UtcText(arrived) +
                       "\",\"seconds\":" + strSeconds);
}

// Without JSON, on standard error: standard output lists the pictures alone.
void CCaptureReport::Picture(std::int32_t nBytes, std::chrono::system_clock::time_point arrived,
                             double dSeconds) {
    Event("picture", ",\"bytes\":" + std::to_string(nBytes) + ",\"time\":\"" + UtcText(arrived) +
                         "\",\"seconds\":" + DecimalText(dSeconds, 3));
}

void CCaptureReport::Sharing(const std::vector<std::string>& urls) {
    ClearProgress();
    std::string strList;
    for (const std::string& strUrl : urls) {
        // The addresses go to m_pErr with or without JSON, so they do not mix with the paths on
        // m_pOut. The same loop builds the array for the event, with a comma before every element
        // but the first.
        std::fprintf(m_pErr, "moravik-capture: sharing %s\n", strUrl.c_str());
        if (!strList.empty()) {
            strList += ',';
        }
        strList += JsonString(strUrl);
    }
    std::fflush(m_pErr);
    Event("sharing", ",\"urls\":[" + strList + "]");
}

void CCaptureReport::Recorded(const std::string& strPath, std::uint64_t nPictures,
                              double dSeconds) {
    const std::string strSeconds = DecimalText(dSeconds, 3);
    if (!m_bJson) {
        ClearProgress();
        // The cast matches %llu on systems where a 64-bit integer is an unsigned long.
        std::fprintf(m_pErr, "moravik-capture: recorded %s: %llu pictures, %s s\n", strPath.c_str(),
                     static_cast<unsigned long long>(nPictures), strSeconds.c_str());
        return;
    }
    Event("recorded", ",\"path\":" + JsonString(strPath) + ",\"pictures\":" +
                          std::to_string(nPictures) + ",\"seconds\":" + strSeconds);
}

// This event and the next two go through Event alone, so without JSON they print nothing.
void CCaptureReport::LinkLost(const std::string& strPort) {
    Event("link_lost", ",\"port\":" + JsonString(strPort));
}

void CCaptureReport::Reconnected(const std::string& strPort) {
    Event("reconnected", ",\"port\":" + JsonString(strPort));
}

void CCaptureReport::NoAnswer(const std::string& strPort) {
    Event("no_answer", ",\"port\":" + JsonString(strPort));
}

// With JSON the line appears twice, as text on m_pErr and as an event on m_pOut, so a script
// reading only the events misses nothing.
void CCaptureReport::Note(const std::string& strLine) {
    ClearProgress();
    std::fprintf(m_pErr, "moravik-capture: %s\n", strLine.c_str());
    std::fflush(m_pErr);
    Event("note", ",\"message\":" + JsonString(strLine));
}

// Only reports: the status is written into the event, and ending the run with it is left to the
// caller.
void CCaptureReport::Error(int nStatus, const std::string& strLine) {
    ClearProgress();
    std::fprintf(m_pErr, "moravik-capture: %s\n", strLine.c_str());
    std::fflush(m_pErr);
    Event("error",
          ",\"status\":" + std::to_string(nStatus) + ",\"message\":" + JsonString(strLine));
}

void CCaptureReport::Progress(const std::string& strLine,
                              std::chrono::steady_clock::time_point now) {
    // The time limit holds only while a line is standing. After a ClearProgress the next call
    // draws at once, so progress returns right after a message. With a line drawn at 1000 ms, a
    // call at 1200 ms is dropped and one at 1250 ms is drawn.
    if (!m_bProgress || (m_bProgressShown && now - m_lastProgress < PROGRESS_EVERY)) {
        return;
    }
    m_lastProgress = now;
    m_bProgressShown = true;
    // The width pads and the precision cuts, so exactly 79 bytes are written each time: a text of
    // 30 is followed by 49 spaces, which wipe what a longer line left. No newline follows, and the
    // leading carriage return makes the next call write over this one.
    std::fprintf(m_pErr, "\r%-*.*s", PROGRESS_WIDTH, PROGRESS_WIDTH, strLine.c_str());
    std::fflush(m_pErr);
}

void CCaptureReport::ClearProgress() {
    if (!m_bProgressShown) {
        return;
    }
    m_bProgressShown = false;
    // Overwrites the line with 79 spaces and returns to the first column, where the next message
    // begins. The flush matters when that message goes to the other stream on the same terminal:
    // the blanks must arrive before it.
    std::fprintf(m_pErr, "\r%*s\r", PROGRESS_WIDTH, "");
    std::fflush(m_pErr);
}
