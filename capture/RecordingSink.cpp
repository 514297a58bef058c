/*
 * Hands pictures from the front end's thread to the recorder as jobs that run on the film's
 * thread. Failures come back through m_failure, which Keep fills there and TakeFailure empties
 * here. Beginning, stopping and bringing to disk post a job and settle, so their outcome is known
 * on return; pictures and the tick's syncs are only posted, and their failures show at a later
 * call. m_bRecord is what was asked for, m_bFilm whether a film runs, and m_bHalted holds back a
 * new one after a failure.
 */
#include "capture/RecordingSink.h"

#include <memory>
#include <utility>

#include "capture/FrameStore.h"
#include "capture/ICaptureThread.h"

CRecordingSink::CRecordingSink(CVideoRecorder& recorder, ERecordScope scope,
                               const CFrameStore& store)
    : m_recorder(recorder), m_scope(scope), m_store(store) {}

CRecordingSink::~CRecordingSink() {
    // Waits but does not stop the recording: a film still open is left to the recorder, whose
    // destructor ends it.
    m_jobs.Settle();
}

std::chrono::steady_clock::time_point CRecordingSink::Now() const {
    return m_pThread != nullptr ? m_pThread->Now() : std::chrono::steady_clock::now();
}

Outcome CRecordingSink::SetRecording(bool bOn) {
    m_bRecord = bOn;
    m_bHalted = false;
    return bOn ? Outcome::Ok() : StopRecording();
}

Outcome CRecordingSink::StartRecording() {
    m_bRecord = true;
    m_bHalted = false;
    return BeginRecording();
}

void CRecordingSink::Keep(Outcome outcome) {
    if (!outcome) {
        const std::lock_guard<std::mutex> lock(m_failureMutex);
        // More than one job may fail before the front end looks, so failures are joined rather
        // than replaced.
        m_failure.Also(std::move(outcome));
    }
}

Outcome CRecordingSink::TakeFailure() {
    const std::lock_guard<std::mutex> lock(m_failureMutex);
    // Leaves Ok behind, so a failure is told once.
    return std::exchange(m_failure, Outcome::Ok());
}

// Creating the files is waited for: a film that cannot be made is told with the picture that
// would have begun it.
Outcome CRecordingSink::BeginRecording() {
    // Take calls this for each picture it accepts; with a film running it ends here.
    if (m_bFilm) {
        return Outcome::Ok();
    }
    // Copied into the job, so the film's thread never touches the store.
    const std::filesystem::path folder = m_store.GetFolder();
    m_jobs.Post([this, folder] { Keep(m_recorder.Start(folder)); });
    m_jobs.Settle();
    if (Outcome started = TakeFailure(); !started) {
        // Without the halt, each further picture in scope would try to create the files again.
        return Halt(std::move(started));
    }
    m_bFilm = true;
    m_firstArrival.reset();
    m_nPictures = 0;
    // Read once the jobs have settled, and kept so that GetLength need not ask the recorder while
    // the film's thread uses it.
    m_dPlaybackRate = m_recorder.GetPlaybackRate();
    if (m_pThread != nullptr) {
        m_pThread->StartTimer(ECaptureTimer::Record, std::chrono::milliseconds(RECORD_TICK_MS));
    }
    return Outcome::Ok();
}

Outcome CRecordingSink::StopRecording() {
    if (m_pThread != nullptr) {
        m_pThread->StopTimer(ECaptureTimer::Record);
    }
    // Taken before the wait, so the time that queued writes need does not lengthen the film.
    const auto now = Now();
    m_jobs.Post([this, now] { Keep(m_recorder.Stop(now)); });
    m_jobs.Settle();
    // Cleared even when the stop failed; m_nPictures stays, for GetPictures to tell of the last
    // recording.
    m_bFilm = false;
    return TakeFailure();
}

Outcome CRecordingSink::BringToDisk() {
    if (!m_bFilm) {
        return Outcome::Ok();
    }
    m_jobs.Post([this] { Keep(m_recorder.Sync()); });
    m_jobs.Settle();
    if (Outcome synced = TakeFailure(); !synced) {
        return Halt(std::move(synced));
    }
    return Outcome::Ok();
}

Outcome CRecordingSink::Halt(Outcome why) {
    // m_bRecord stays on, so clearing m_bHalted is enough for the next picture in scope to begin a
    // film. The recorder is not stopped here: it closes its files when it fails, and its Add does
    // nothing for pictures still queued.
    m_bHalted = true;
    m_bFilm = false;
    if (m_pThread != nullptr) {
        m_pThread->StopTimer(ECaptureTimer::Record);
    }
    return why;
}

std::string CRecordingSink::GetPath() {
    // A queued picture of another size makes the recorder go on in a new film, which changes the
    // path and the list.
    m_jobs.Settle();
    return m_recorder.GetPath();
}

std::vector<CVideoRecorder::Film> CRecordingSink::GetFilms() {
    m_jobs.Settle();
    return m_recorder.GetFilms();
}

// A picture that was not saved has no file to name in the table; the store holds video then,
// so it never comes here.
SinkReply CRecordingSink::Take(CompletedPicture& picture) {
    if (m_bFilm) {
        if (Outcome failed = TakeFailure(); !failed) {
            return {Halt(std::move(failed))};
        }
    }
    const bool bInScope = m_scope == ERecordScope::Every || picture.bVideo;
    if (!m_bRecord || m_bHalted || !bInScope) {
        return {};
    }
    if (Outcome begun = BeginRecording(); !begun) {
        return {std::move(begun)};
    }
    if (!m_firstArrival) {
        m_firstArrival = picture.arrival;
    }
    ++m_nPictures;
    // The bytes are shared and never changed: the film's thread keeps its own reference.
    std::shared_ptr<const std::vector<std::uint8_t>> pBytes = picture.pBytes;
    CVideoRecorder::Picture frame;
    frame.arrival = picture.arrival;
    frame.wallClock = picture.wallClock;
    frame.nFile = picture.saved ? picture.saved->nNumber : -1;
    frame.nCutImages = picture.nCutImages;
    frame.nReconnects = picture.nReconnects;
    m_jobs.Post([this, pBytes = std::move(pBytes), frame]() mutable {
        // Set on the film's thread, where pBytes keeps the bytes alive until Add returns; mutable
        // lets the job fill in its own frame.
        frame.jpeg = *pBytes;
        Keep(m_recorder.Add(frame));
    });
    return {};
}

Outcome CRecordingSink::OnVideo(bool bOn) {
    if (bOn) {
        // Starts nothing itself: the next picture does, if recording is on.
        m_bHalted = false;
        return Outcome::Ok();
    }
    return m_scope == ERecordScope::Video ? StopRecording() : Outcome::Ok();
}

Outcome CRecordingSink::OnClosed() {
    return m_scope == ERecordScope::Video ? StopRecording() : Outcome::Ok();
}

// Each second of a recording: what came since goes to the disk, and the title shows the new
// length. A sync still under way on a slow disk is not asked for again.
Outcome CRecordingSink::OnTick() {
    // A tick that comes after the end does not start the timer again.
    if (!m_bFilm) {
        return Outcome::Ok();
    }
    if (Outcome failed = TakeFailure(); !failed) {
        return Halt(std::move(failed));
    }
    if (m_pThread != nullptr) {
        m_pThread->StartTimer(ECaptureTimer::Record, std::chrono::milliseconds(RECORD_TICK_MS));
    }
    if (!m_bSyncAsked.exchange(true)) {
        m_jobs.Post([this] {
            // Cleared before the sync runs, so at most one waits in the queue, while a tick during
            // a long sync can ask for the next, which takes what was added since.
            m_bSyncAsked = false;
            Keep(m_recorder.Sync());
        });
    }
    return Outcome::Ok();
}

std::optional<std::chrono::steady_clock::duration> CRecordingSink::GetLength(
    std::chrono::steady_clock::time_point now) const {
    if (!m_bFilm) {
        return std::nullopt;
    }
    if (!m_firstArrival) {
        return std::chrono::steady_clock::duration::zero();
    }
    // At a set rate the length follows the pictures, not the clock: 90 pictures at 30 a second are
    // 3 s, however long they took to come.
    if (m_dPlaybackRate > 0) {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(m_nPictures) / m_dPlaybackRate));
    }
    return now - *m_firstArrival;
}

void CRecordingSink::Describe(LinkStatus& status) {
    status.recording = GetLength(Now());
}
