// Records the pictures it is handed into a film while recording is on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/IPictureSink.h"
#include "capture/JobThread.h"
#include "capture/VideoRecorder.h"

class CFrameStore;
class ICaptureThread;

// Which pictures a recording takes.
enum class ERecordScope {
    Video,  // video mode's, from the first picture after recording is turned on to video's end
    Every,  // every picture, until StopRecording
};

// A film begins with the first picture in scope once recording is on (or at StartRecording),
// in the store's folder unless the recorder was given a file; each second what came is brought
// to the disk (the Record timer). A recording that fails stops, and none starts again until
// recording or video is turned on anew; video goes on.
//
// The film's writes, its syncs and its indexes run on a thread of the sink's own, so a slow
// disk never holds up the drain: the recorder is the sink's alone from construction on. A
// failure there is told at the next picture or tick (within a second), or by StopRecording.
// Creating a film and ending one are waited for, so the user hears at once that a film could
// not be made, and a stopped film is whole on the disk. Front end's thread only.
class CRecordingSink : public IPictureSink {
public:
    // recorder and store outlive the sink; nobody else calls the recorder while the sink is.
    CRecordingSink(CVideoRecorder& recorder, ERecordScope scope, const CFrameStore& store);
    ~CRecordingSink() override;  // what was handed on reaches the film first

    // On: the next picture in scope starts a recording, unless one runs. Off: the recording
    // under way ends (as StopRecording).
    Outcome SetRecording(bool bOn);
    bool IsRecordingOn() const { return m_bRecord; }
    // Turns recording on and begins the recording now rather than at the first picture, so a
    // film that cannot be created is told before anything is asked for.
    Outcome StartRecording();
    // Ends the recording under way, the last picture held until now, once all it was handed is
    // written. Fails when that or its end cannot be written; the film still plays up to its
    // last picture.
    Outcome StopRecording();
    // Brings what the film has been handed to the disk and waits until it is there (before the
    // computer sleeps). Fails as a tick's sync does, the recording stopped.
    Outcome BringToDisk();

    // A film is being recorded, as far as this thread knows (a failure not yet told aside).
    bool IsRecording() const { return m_bFilm; }
    // Pictures handed to the recording under way, or to the last one.
    std::uint64_t GetPictures() const { return m_nPictures; }
    std::optional<std::chrono::steady_clock::duration> GetLength(
        std::chrono::steady_clock::time_point now) const;
    // The film under way or the last one (UTF-8); waits for the film's thread.
    std::string GetPath();
    // The films of the recording under way or the last one; waits for the film's thread.
    std::vector<CVideoRecorder::Film> GetFilms();
    // Returns once everything handed on has been written (tests, and before reading the film).
    void Settle() { m_jobs.Settle(); }

    void SetThread(ICaptureThread* pThread) override { m_pThread = pThread; }
    SinkReply Take(CompletedPicture& picture) override;
    Outcome OnVideo(bool bOn) override;
    Outcome OnClosed() override;
    Outcome OnTick() override;
    void Describe(LinkStatus& status) override;

    // A recording goes to the disk, and its length in the title moves on, once a second.
    static constexpr std::int32_t RECORD_TICK_MS = 1000;
    // Pictures that may wait for a slow disk before the drain waits for it.
    static constexpr std::size_t MAX_WAITING = 64;

private:
    Outcome BeginRecording();
    // Stops the tick and keeps recording off until it or video is turned on anew.
    Outcome Halt(Outcome why);
    // A failure on the film's thread since the last time; Ok when none.
    Outcome TakeFailure();
    // Runs on the film's thread: keeps a failure for TakeFailure.
    void Keep(Outcome outcome);
    std::chrono::steady_clock::time_point Now() const;

    CVideoRecorder& m_recorder;
    ERecordScope m_scope;
    const CFrameStore& m_store;
    ICaptureThread* m_pThread = nullptr;
    bool m_bRecord = false;
    bool m_bHalted = false;
    // The front end's view of the recording under way.
    bool m_bFilm = false;
    std::optional<std::chrono::steady_clock::time_point> m_firstArrival;
    std::uint64_t m_nPictures = 0;
    double m_dPlaybackRate = 0;
    std::atomic<bool> m_bSyncAsked{false};  // a sync waits on the film's thread

    std::mutex m_failureMutex;
    Outcome m_failure = Outcome::Ok();
    CJobThread m_jobs{MAX_WAITING};  // last: its thread ends before the rest goes
};
