#include "capture/RecordingSink.h"

#include <utility>

#include "capture/FrameStore.h"
#include "capture/ICaptureThread.h"
#include "capture/VideoRecorder.h"

CRecordingSink::CRecordingSink(CVideoRecorder& recorder, ERecordScope scope,
                               const CFrameStore& store)
    : m_recorder(recorder), m_scope(scope), m_store(store) {}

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

Outcome CRecordingSink::BeginRecording() {
    if (m_recorder.IsRecording()) {
        return Outcome::Ok();
    }
    if (Outcome started = m_recorder.Start(m_store.GetFolder()); !started) {
        return Halt(std::move(started));
    }
    if (m_pThread != nullptr) {
        m_pThread->StartTimer(ECaptureTimer::Record, std::chrono::milliseconds(RECORD_TICK_MS));
    }
    return Outcome::Ok();
}

Outcome CRecordingSink::StopRecording() {
    if (m_pThread != nullptr) {
        m_pThread->StopTimer(ECaptureTimer::Record);
    }
    return m_recorder.Stop(Now());
}

Outcome CRecordingSink::Halt(Outcome why) {
    m_bHalted = true;
    if (m_pThread != nullptr) {
        m_pThread->StopTimer(ECaptureTimer::Record);
    }
    return why;
}

// A picture that was not saved has no file to name in the table; the store holds video then,
// so it never comes here.
SinkReply CRecordingSink::Take(CompletedPicture& picture) {
    const bool bInScope = m_scope == ERecordScope::Every || picture.bVideo;
    if (!m_bRecord || m_bHalted || !bInScope) {
        return {};
    }
    if (Outcome begun = BeginRecording(); !begun) {
        return {std::move(begun)};
    }
    CVideoRecorder::Picture frame;
    frame.jpeg = *picture.pBytes;
    frame.arrival = picture.arrival;
    frame.wallClock = picture.wallClock;
    frame.nFile = picture.saved ? picture.saved->nNumber : -1;
    frame.nCutImages = picture.nCutImages;
    frame.nReconnects = picture.nReconnects;
    if (Outcome added = m_recorder.Add(frame); !added) {
        return {Halt(std::move(added))};
    }
    return {};
}

Outcome CRecordingSink::OnVideo(bool bOn) {
    if (bOn) {
        m_bHalted = false;
        return Outcome::Ok();
    }
    return m_scope == ERecordScope::Video ? StopRecording() : Outcome::Ok();
}

Outcome CRecordingSink::OnClosed() {
    return m_scope == ERecordScope::Video ? StopRecording() : Outcome::Ok();
}

// Each second of a recording: what came since goes to the disk, and the title shows the new
// length.
Outcome CRecordingSink::OnTick() {
    if (!m_recorder.IsRecording()) {
        return Outcome::Ok();
    }
    if (m_pThread != nullptr) {
        m_pThread->StartTimer(ECaptureTimer::Record, std::chrono::milliseconds(RECORD_TICK_MS));
    }
    if (Outcome synced = m_recorder.Sync(); !synced) {
        return Halt(std::move(synced));
    }
    return Outcome::Ok();
}

void CRecordingSink::Describe(LinkStatus& status) {
    status.recording = m_recorder.GetLength(Now());
}
