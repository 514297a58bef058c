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
    m_folder = folder;
    m_films.clear();
    m_strNote.clear();
    return OpenFilm();
}

Outcome CVideoRecorder::OpenFilm() {
    if (Outcome created = CreateFiles(); !created) {
        return created;
    }
    m_films.push_back({m_strPath, 0, 0});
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

Outcome CVideoRecorder::CreateFiles() {
    if (!m_file.empty() && m_films.empty()) {
        if (const Outcome created = TryCreate(m_file, TableBeside(m_file)); !created) {
            return FileFailure::CannotRecord(m_strPath, CauseOf(created), created.nSystemCode);
        }
        return Outcome::Ok();
    }
    if (!m_file.empty()) {
        // A film that continues a set one: its name with the first free number after it.
        for (std::int32_t nNumber = 2;; nNumber = NumberAfter(nNumber)) {
            std::filesystem::path film = m_file;
            film.replace_filename(Utf8Path(Utf8(m_file.stem()) + "-" + std::to_string(nNumber) +
                                           Utf8(m_file.extension())));
            const Outcome created = TryCreate(film, TableBeside(film));
            if (created) {
                return created;
            }
            if (created.nSystemCode != EEXIST) {
                return FileFailure::CannotRecord(m_strPath, CauseOf(created), created.nSystemCode);
            }
        }
    }
    const std::filesystem::path& folder = m_folder;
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
        m_size = first;
    } else if (!m_bSized && size) {
        if (Outcome sized = m_pWriter->SetSize(size->nWidth, size->nHeight); !sized) {
            return Fail(sized);
        }
        m_bSized = true;
        m_size = *size;
    } else if (m_bSized && size && *size != m_size) {
        return NextFilm(picture, *size);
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
    row.strNote = std::exchange(m_strNote, {});
    if (Outcome logged = m_pLog->Append(row); !logged) {
        return Fail(logged);
    }
    if (Outcome added = m_pWriter->AddPicture(picture.jpeg, nTick); !added) {
        added.Also(m_pLog->TakeBack());
        return Fail(added);
    }
    ++m_films.back().nPictures;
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
        ForgetFilm();
        return Outcome::Ok();
    }
    return EndFilm(m_dPlaybackRate > 0 ? m_pWriter->GetTicks()
                                       : std::max(TickOf(now), m_pWriter->GetTicks()));
}

Outcome CVideoRecorder::EndFilm(std::uint64_t nEndTick) {
    if (Outcome finished = m_pWriter->Finish(nEndTick); !finished) {
        return Fail(finished);
    }
    m_films.back().dSeconds = static_cast<double>(m_pWriter->GetTicks()) * m_nScale / m_nRate;
    m_bDirty = true;
    if (Outcome synced = Sync(); !synced) {
        return synced;
    }
    if (Outcome closed = CloseFiles(); !closed) {
        return FileFailure::RecordingStopped(m_strPath, CauseOf(closed), closed.nSystemCode);
    }
    return Outcome::Ok();
}

// Players and editors take the picture size from the headers, so a picture of another size
// (the camera's resolution changed) goes into a film of its own, begun where the last one ends.
Outcome CVideoRecorder::NextFilm(const Picture& picture, const PictureSize& size) {
    const std::string strBefore = Utf8(Utf8Path(m_strPath).filename());
    const PictureSize before = m_size;
    const std::uint64_t nEnd = m_dPlaybackRate > 0
                                   ? m_pWriter->GetTicks()
                                   : std::max(TickOf(picture.arrival), m_pWriter->GetTicks());
    if (Outcome ended = EndFilm(nEnd); !ended) {
        return ended;
    }
    if (Outcome opened = OpenFilm(); !opened) {
        return opened;
    }
    m_strNote = "picture size " + std::to_string(size.nWidth) + "x" + std::to_string(size.nHeight) +
                " after " + std::to_string(before.nWidth) + "x" + std::to_string(before.nHeight) +
                "; continues " + strBefore;
    return Add(picture);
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
        ForgetFilm();
        return FileFailure::CannotRecord(m_strPath, strCause, why.nSystemCode);
    }
    return FileFailure::RecordingStopped(m_strPath, strCause, why.nSystemCode);
}

void CVideoRecorder::ForgetFilm() {
    if (!m_films.empty() && m_films.back().strPath == m_strPath) {
        m_films.pop_back();
    }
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
