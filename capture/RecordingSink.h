// Records the pictures it is handed into a film while recording is on.
#pragma once

#include <chrono>
#include <cstdint>

#include "capture/IPictureSink.h"

class CFrameStore;
class CVideoRecorder;
class ICaptureThread;

// Which pictures a recording takes.
enum class ERecordScope {
    Video,  // video mode's, from the first picture after recording is turned on to video's end
    Every,  // every picture, until StopRecording
};

// A film begins with the first picture in scope once recording is on (or at StartRecording),
// in the store's folder unless the recorder was given a file; each second what came is brought
// to the disk (the Record timer). A recording that fails stops, and none starts again until
// recording or video is turned on anew; video goes on. Front end's thread only.
class CRecordingSink : public IPictureSink {
public:
    // recorder and store outlive the sink.
    CRecordingSink(CVideoRecorder& recorder, ERecordScope scope, const CFrameStore& store);

    // On: the next picture in scope starts a recording, unless one runs. Off: the recording
    // under way ends (as StopRecording).
    Outcome SetRecording(bool bOn);
    bool IsRecordingOn() const { return m_bRecord; }
    // Turns recording on and begins the recording now rather than at the first picture, so a
    // film that cannot be created is told before anything is asked for.
    Outcome StartRecording();
    // Ends the recording under way, the last picture held until now. Fails when its end cannot
    // be written; the film still plays up to its last picture.
    Outcome StopRecording();

    const CVideoRecorder& GetRecorder() const { return m_recorder; }

    void SetThread(ICaptureThread* pThread) override { m_pThread = pThread; }
    SinkReply Take(CompletedPicture& picture) override;
    Outcome OnVideo(bool bOn) override;
    Outcome OnClosed() override;
    Outcome OnTick() override;
    void Describe(LinkStatus& status) override;

    // A recording goes to the disk, and its length in the title moves on, once a second.
    static constexpr std::int32_t RECORD_TICK_MS = 1000;

private:
    Outcome BeginRecording();
    // Stops the tick and keeps recording off until it or video is turned on anew.
    Outcome Halt(Outcome why);
    std::chrono::steady_clock::time_point Now() const;

    CVideoRecorder& m_recorder;
    ERecordScope m_scope;
    const CFrameStore& m_store;
    ICaptureThread* m_pThread = nullptr;
    bool m_bRecord = false;
    bool m_bHalted = false;
};
