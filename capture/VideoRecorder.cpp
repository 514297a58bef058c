#include "capture/VideoRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "capture/FileFailure.h"
#include "capture/FileNameTemplate.h"
#include "capture/JpegSize.h"
#include "capture/NumberedNames.h"
#include "capture/Utf8Path.h"

namespace {

// Playback rates go in thousandths of a frame a second, so 29.97 is exact.
constexpr std::uint32_t RATE_SCALE = 1000;

// The cause alone: the error's sentence names the path already. What failed with it (Also)
// follows.
std::string CauseOf(const Outcome& why) {
    if (why.nSystemCode == 0) {
        return why.strLine;
    }
    std::string strCause = std::strerror(why.nSystemCode);
    if (const std::size_t nMore = why.strLine.find('\n'); nMore != std::string::npos) {
        strCause += "; " + why.strLine.substr(nMore + 1);
    }
    return strCause;
}

std::filesystem::path TableBeside(std::filesystem::path film) {
    return film.replace_extension(".csv");
}

}  // namespace

CVideoRecorder::CVideoRecorder(CreateFile createFile, AviLayout layout)
    : m_createFile(std::move(createFile)), m_layout(layout) {}

// Whoever owns the recorder stops it where a failure can be reported; this is for the end of a
// run that had no such place, where nobody is left to hear of a failure.
CVideoRecorder::~CVideoRecorder() {
    if (IsRecording()) {
        static_cast<void>(Stop(Clock::now()));
    }
}

Outcome CVideoRecorder::Start(const std::filesystem::path& folder) {
    if (IsRecording()) {
        return Outcome::Ok();
    }
    if (m_dPlaybackRate > 0) {
        m_nRate = static_cast<std::uint32_t>(std::lround(m_dPlaybackRate * RATE_SCALE));
        m_nScale = RATE_SCALE;
    } else if (m_dInterval > 0) {
        // Ticks a second = TICKS_PER_INTERVAL / interval, in thousandths as playback rates are.
        m_nRate = TICKS_PER_INTERVAL * RATE_SCALE;
        m_nScale = static_cast<std::uint32_t>(std::clamp<double>(
            std::round(m_dInterval * RATE_SCALE), 1, std::numeric_limits<std::uint32_t>::max()));
    } else {
        m_nRate = TICKS_PER_SECOND;
        m_nScale = 1;
    }
    if (Outcome created = CreateFiles(folder); !created) {
        return created;
    }
    m_pWriter = std::make_unique<CAviWriter>(*m_pFilm, m_nRate, m_nScale, m_layout);
    m_pLog = std::make_unique<CRecordLog>(*m_pTable);
    m_start.reset();
    m_bBegun = false;
    m_bSized = false;
    m_bDirty = false;
    if (Outcome written = m_pLog->WriteHeader(); !written) {
        return Fail(written);
    }
    return Outcome::Ok();
}

Outcome CVideoRecorder::CreateFiles(const std::filesystem::path& folder) {
    if (!m_file.empty()) {
        if (const Outcome created = TryCreate(m_file, TableBeside(m_file)); !created) {
            return FileFailure::CannotRecord(m_strPath, CauseOf(created), created.nSystemCode);
        }
        return Outcome::Ok();
    }
    const OutcomeOf<CFileNameTemplate> names = CFileNameTemplate::Parse("Moravik_{n}.avi");
    // A name that is taken (a film, or a table left without its film) passes its number over.
    std::int32_t nNumber = NumberAfter(HighestNumberIn(folder, *names).value_or(-1));
    for (;;) {
        const std::filesystem::path film = folder / Utf8Path(names->Format(nNumber, {}));
        const Outcome created = TryCreate(film, TableBeside(film));
        if (created) {
            return created;
        }
        if (created.nSystemCode != EEXIST) {
            return FileFailure::CannotRecord(m_strPath, CauseOf(created), created.nSystemCode);
        }
        nNumber = NumberAfter(nNumber);
    }
}

// Both or neither: a film without its table is taken back.
Outcome CVideoRecorder::TryCreate(const std::filesystem::path& film,
                                  const std::filesystem::path& table) {
    m_strPath = Utf8(film);
    if (Outcome created = m_createFile(m_strPath, &m_pFilm); !created) {
        return created;
    }
    Outcome created = m_createFile(Utf8(table), &m_pTable);
    if (created) {
        return created;
    }
    // The empty film goes: the table's failure is what the user is told first, and a film that
    // will not close is removed all the same, its failure told after.
    m_strPath = Utf8(table);
    if (const Outcome closed = m_pFilm->Close(); !closed) {
        created.strLine += "; closing the empty film " + Utf8(film) + " failed: " + CauseOf(closed);
    }
    m_pFilm.reset();
    std::error_code ec;
    std::filesystem::remove(film, ec);
    return created;
}

Outcome CVideoRecorder::Add(const Picture& picture) {
    if (!IsRecording()) {
        return Outcome::Ok();
    }
    const std::optional<PictureSize> size = ReadJpegSize(picture.jpeg);
    if (!m_bBegun) {
        m_start = picture.arrival;
        const PictureSize first = size.value_or(PictureSize{});
        if (Outcome begun = m_pWriter->Begin(first.nWidth, first.nHeight); !begun) {
            return Fail(begun);
        }
        m_bBegun = true;
        m_bSized = size.has_value();
    } else if (!m_bSized && size) {
        if (Outcome sized = m_pWriter->SetSize(size->nWidth, size->nHeight); !sized) {
            return Fail(sized);
        }
        m_bSized = true;
    }
    const std::uint64_t nTick = m_dPlaybackRate > 0
                                    ? m_pWriter->GetTicks()
                                    : std::max(TickOf(picture.arrival), m_pWriter->GetTicks());
    // The row goes first and is taken back if the picture does not make it into the film: a
    // failure leaves the film and its table telling of the same pictures.
    RecordRow row;
    row.nPicture = m_pWriter->GetPictures();
    row.nFile = picture.nFile;
    row.nTick = nTick;
    row.dShownAt = static_cast<double>(nTick) * m_nScale / m_nRate;
    row.dArrivedAt = Seconds(picture.arrival);
    row.wallClock = picture.wallClock;
    row.nBytes = static_cast<std::int32_t>(picture.jpeg.size());
    row.nWidth = size ? size->nWidth : 0;
    row.nHeight = size ? size->nHeight : 0;
    row.nCutImages = picture.nCutImages;
    row.nReconnects = picture.nReconnects;
    if (Outcome logged = m_pLog->Append(row); !logged) {
        return Fail(logged);
    }
    if (Outcome added = m_pWriter->AddPicture(picture.jpeg, nTick); !added) {
        added.Also(m_pLog->TakeBack());
        return Fail(added);
    }
    m_bDirty = true;
    return Outcome::Ok();
}

// A recording that never got a picture leaves nothing behind: both files are removed, and one
// that would not close is gone all the same.
Outcome CVideoRecorder::Stop(Clock::time_point now) {
    if (!IsRecording()) {
        return Outcome::Ok();
    }
    if (!m_bBegun) {
        static_cast<void>(CloseFiles());
        std::error_code ec;
        std::filesystem::remove(Utf8Path(m_strPath), ec);
        std::filesystem::remove(TableBeside(Utf8Path(m_strPath)), ec);
        return Outcome::Ok();
    }
    const std::uint64_t nEnd =
        m_dPlaybackRate > 0 ? m_pWriter->GetTicks() : std::max(TickOf(now), m_pWriter->GetTicks());
    if (Outcome finished = m_pWriter->Finish(nEnd); !finished) {
        return Fail(finished);
    }
    m_bDirty = true;
    if (Outcome synced = Sync(); !synced) {
        return synced;
    }
    if (Outcome closed = CloseFiles(); !closed) {
        return FileFailure::RecordingStopped(m_strPath, CauseOf(closed), closed.nSystemCode);
    }
    return Outcome::Ok();
}

Outcome CVideoRecorder::Sync() {
    if (!IsRecording() || !std::exchange(m_bDirty, false)) {
        return Outcome::Ok();
    }
    Outcome synced = m_pFilm->Sync();
    if (synced) {
        synced = m_pTable->Sync();
    }
    if (!synced) {
        return Fail(synced);
    }
    return Outcome::Ok();
}

std::uint64_t CVideoRecorder::TickOf(Clock::time_point when) const {
    if (!m_start || when <= *m_start) {
        return 0;
    }
    const auto nNanoseconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(when - *m_start).count());
    const std::uint64_t nPerTick = std::uint64_t{1000000000} * m_nScale;
    // Rounded to the nearest tick: half a tick off at the most.
    return (nNanoseconds * m_nRate + nPerTick / 2) / nPerTick;
}

double CVideoRecorder::Seconds(Clock::time_point when) const {
    return m_start ? std::chrono::duration<double>(when - *m_start).count() : 0.0;
}

Outcome CVideoRecorder::Fail(const Outcome& why) {
    std::string strCause = CauseOf(why);
    if (m_bBegun) {
        if (Outcome kept = m_pWriter->Salvage(); !kept) {
            strCause += "; it could not be cut back to its last picture: " + CauseOf(kept);
        }
    }
    if (Outcome closed = CloseFiles(); !closed) {
        strCause += "; closing it failed: " + CauseOf(closed);
    }
    if (!m_bBegun) {
        std::error_code ec;
        std::filesystem::remove(Utf8Path(m_strPath), ec);
        std::filesystem::remove(TableBeside(Utf8Path(m_strPath)), ec);
        return FileFailure::CannotRecord(m_strPath, strCause, why.nSystemCode);
    }
    return FileFailure::RecordingStopped(m_strPath, strCause, why.nSystemCode);
}

Outcome CVideoRecorder::CloseFiles() {
    Outcome closed = m_pFilm ? m_pFilm->Close() : Outcome::Ok();
    const Outcome tableClosed = m_pTable ? m_pTable->Close() : Outcome::Ok();
    if (closed) {
        closed = tableClosed;
    }
    m_pWriter.reset();
    m_pLog.reset();
    m_pFilm.reset();
    m_pTable.reset();
    return closed;
}
