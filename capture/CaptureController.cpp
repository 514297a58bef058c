#include "capture/CaptureController.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <utility>

#include "capture/CameraProtocol.h"
#include "capture/ICaptureEvents.h"
#include "capture/ICaptureView.h"
#include "capture/JpegMarkers.h"
#include "capture/PortError.h"
#include "capture/VideoRecorder.h"
#include "serial/ISerialPort.h"

namespace {
constexpr std::size_t CLOCK_EVERY_BYTES = 64 * 1024;
}  // namespace

// The end of an image is what the window must act on at once (show, save, ask for the next);
// the bytes before it may come to the window in batches.
CCaptureController::CCaptureController(std::unique_ptr<ISerialPort> pPort, CFrameStore& store)
    : m_pPort(std::move(pPort)), m_store(store) {
    m_pPort->SetUrgentPair(JPEG_MARKER, JPEG_EOI);
}

// A recording still under way is the recorder's to end.
CCaptureController::~CCaptureController() {
    if (m_pPort->IsOpen()) {
        m_pPort->Close();
    }
}

void CCaptureController::SetRecorder(CVideoRecorder* pRecorder, ERecordScope scope) {
    m_pRecorder = pRecorder;
    m_recordScope = scope;
}

void CCaptureController::SetRecording(bool bOn) {
    m_bRecord = bOn;
    m_bRecordHalted = false;
    if (!bOn) {
        StopRecording();
    }
}

void CCaptureController::StartRecording() {
    m_bRecord = true;
    m_bRecordHalted = false;
    BeginRecording();
}

void CCaptureController::BeginRecording() {
    if (m_pRecorder != nullptr && !m_pRecorder->IsRecording()) {
        m_pRecorder->Start(m_store.GetFolder());
        StartTimer(ECaptureTimer::Record, RECORD_TICK_MS);
    }
}

void CCaptureController::StopRecording() {
    StopTimer(ECaptureTimer::Record);
    if (m_pRecorder != nullptr && m_pRecorder->IsRecording()) {
        m_pRecorder->Stop(Now());
    }
}

void CCaptureController::SetFrontEnd(ICaptureThread* pThread, ICaptureView* pView) {
    m_pThread = pThread;
    m_pView = pView;
    m_pPort->SetNotify(pThread);
}

void CCaptureController::StartTimer(ECaptureTimer timer, std::int32_t nMs) {
    if (m_pThread != nullptr) {
        m_pThread->StartTimer(timer, std::chrono::milliseconds(nMs));
    }
}

void CCaptureController::StopTimer(ECaptureTimer timer) {
    if (m_pThread != nullptr) {
        m_pThread->StopTimer(timer);
    }
}

ICaptureThread::Clock::time_point CCaptureController::Now() const {
    return m_pThread != nullptr ? m_pThread->Now() : ICaptureThread::Clock::now();
}

// A port opened again with video mode on has no request under way: the stall timer sends one.
Outcome CCaptureController::Open(const SerialPortEntry& port) {
    ClosePort();
    Outcome opened = m_pPort->Open(port);
    if (!opened) {
        return opened;
    }
    m_port = port;
    Opened();
    WatchForStall();
    return opened;
}

void CCaptureController::BeginOpen(const SerialPortEntry& port) {
    ClosePort();
    m_port = port;
    m_state = ELinkState::Connecting;
    m_pPort->BeginOpen(port);
}

// A port opened by the user with video mode on has no request under way: the stall timer sends
// one. One opened again after a loss asks at once: the user has waited long enough. A failed
// attempt to open it again is nobody's to answer (nobody may be at the desk): the next one is
// scheduled, and the window hears Waiting.
OpenStep CCaptureController::OnPortOpened() {
    const bool bReconnecting = m_state == ELinkState::Reconnecting;
    OpenStep step = m_pPort->FinishOpen();
    if (step.step == EOpenStep::Waiting) {
        return step;
    }
    if (step.step == EOpenStep::Failed) {
        if (bReconnecting) {
            ScheduleReconnect();
            return {};
        }
        m_state = ELinkState::Closed;
        return step;
    }
    Opened();
    m_nReconnects += bReconnecting ? 1 : 0;
    if (bReconnecting && m_bVideo && !m_bVideoHalted) {
        SendCapture();
    }
    WatchForStall();
    return step;
}

void CCaptureController::Opened() {
    m_state = ELinkState::Open;
    m_stallRule.Reset();
    m_nUnansweredRequests = 0;
    m_bSnapshotWaiting = false;
    m_bSnapshotUnanswered = false;
    m_meter.Start(Now());
}

bool CCaptureController::IsOpening() const {
    return m_pPort->IsOpening();
}

void CCaptureController::Close() {
    ClosePort();
    if (m_recordScope == ERecordScope::Video) {
        StopRecording();
    }
}

void CCaptureController::ClosePort() {
    m_pPort->Close();
    m_state = ELinkState::Closed;
    m_nDamagedImages = 0;
    m_reconnectPlan.Reset();
    StopTimer(ECaptureTimer::Stall);
    StopTimer(ECaptureTimer::Reconnect);
}

bool CCaptureController::IsOpen() const {
    return m_pPort->IsOpen();
}

LinkStatus CCaptureController::GetLinkStatus() const {
    LinkStatus status;
    status.state = m_state;
    status.strPort = m_port.strText;
    status.bVideo = m_bVideo;
    status.bCameraSilent = m_nUnansweredRequests >= SILENT_AFTER_REQUESTS || m_bSnapshotUnanswered;
    status.rates = m_meter.Rates(Now());
    status.nextAttempt = m_nextAttempt;
    status.nDamagedImages = m_nDamagedImages;
    if (m_pRecorder != nullptr) {
        status.recording = m_pRecorder->GetLength(Now());
    }
    return status;
}

// In video mode the request's answer is watched for as video's own.
void CCaptureController::RequestSnapshot() {
    m_bVideoHalted = false;
    SendCapture();
    if (m_bVideo) {
        WatchForStall();
        return;
    }
    m_bSnapshotWaiting = true;
    if (IsOpen()) {
        StartTimer(ECaptureTimer::Stall, StallInterval());
    }
}

// While the link is lost the choice is kept for its return.
void CCaptureController::SetVideo(bool bOn) {
    const bool bWasVideo = std::exchange(m_bVideo, bOn);
    if (bOn && !bWasVideo) {
        m_bRecordHalted = false;
    }
    m_nUnansweredRequests = 0;
    m_bSnapshotWaiting = false;
    m_bSnapshotUnanswered = false;
    if (bOn && IsOpen()) {
        m_bVideoHalted = false;
        SendCapture();
        WatchForStall();
    } else if (!bOn) {
        StopTimer(ECaptureTimer::Stall);
        if (m_recordScope == ERecordScope::Video) {
            StopRecording();
        }
    }
}

// A drain that waits on its timer takes every byte queued by then.
void CCaptureController::OnPortReceive() {
    if (!m_bDrainDeferred) {
        Drain();
    }
}

void CCaptureController::OnTimer(ECaptureTimer timer) {
    switch (timer) {
        case ECaptureTimer::Stall:
            return OnStallTimer();
        case ECaptureTimer::Reconnect:
            return OnReconnectTimer();
        case ECaptureTimer::Drain:
            m_bDrainDeferred = false;
            return Drain();
        case ECaptureTimer::Progress:
            return ShowProgress();
        case ECaptureTimer::Record:
            return OnRecordTimer();
    }
}

// Bytes that arrive while the drain runs, and bytes left when its time is up, wait for the next
// drain, behind the thread's other events. Any byte counts as the camera answering, so it
// restarts the stall timer. The bar takes the last position over even when a picture that
// cannot be saved ends the drain early.
void CCaptureController::Drain() {
    std::size_t nLeft = m_pPort->BeginDrain();
    if (nLeft == 0) {
        ReportReaderFailure();
        return;
    }
    m_reconnectPlan.Reset();
    m_nUnansweredRequests = 0;
    m_bSnapshotUnanswered = false;
    if (std::exchange(m_bSnapshotWaiting, false) && !m_bVideo) {
        StopTimer(ECaptureTimer::Stall);
    }
    const auto start = Now();
    m_stallRule.Received(start, m_assembler.IsReceiving());
    const auto deadline = start + CDrainRule::DRAIN_BUDGET;
    m_meter.AddBytes(nLeft, start);
    std::size_t nSinceClock = 0;
    try {
        while (nLeft > 0) {
            const std::span<const std::uint8_t> run = m_pPort->PeekReceived();
            if (run.empty()) {
                break;
            }
            // The clock is read rarely enough to cost nothing per byte: after every image, and
            // after every CLOCK_EVERY_BYTES.
            const std::size_t nOffered =
                std::min({run.size(), nLeft, CLOCK_EVERY_BYTES - nSinceClock});
            m_assembler.SetLineError(m_pPort->IsReceivedDamaged());
            const PushRunResult result = m_assembler.PushBytes(run.data(), nOffered);
            // Before the completion, which may raise: the bytes after it stay queued.
            m_pPort->ConsumeReceived(result.nTaken);
            nLeft -= result.nTaken;
            nSinceClock += result.nTaken;
            if (result.bProgress) {
                ProgressChanged(result.nProgressPos);
            }
            if (result.bFrameStarted) {
                m_stallRule.ImageStarted();
            }
            if (result.bFrameComplete) {
                m_stallRule.ImageEnded();
                CompleteFrame();
            }
            if (result.bFrameDamaged) {
                m_stallRule.ImageEnded();
                AskForNext();
            }
            if (result.bFrameComplete || nSinceClock == CLOCK_EVERY_BYTES) {
                nSinceClock = 0;
                if (Now() >= deadline) {
                    break;
                }
            }
        }
    } catch (...) {
        m_nDamagedImages += m_assembler.TakeDamagedImages();
        if (std::exchange(m_bProgressAfterDrain, false)) {
            ShowProgress();
        }
        throw;
    }
    m_nDamagedImages += m_assembler.TakeDamagedImages();
    if (std::exchange(m_bProgressAfterDrain, false)) {
        ShowProgress();
    }
    WatchForStall();  // after the bytes: whether an image is under way decides how long
    ArrangeNextDrain();
    RaiseRecordError();
}

void CCaptureController::RaiseRecordError() {
    if (m_recordError) {
        const CFileError error = std::move(*m_recordError);
        m_recordError.reset();
        throw error;
    }
}

// A notification the reader posted meanwhile is queued already: it brings the next drain, unless
// input or painting waits, which the Drain timer lets go first. Bytes left without one always
// wait on the Drain timer, and the reader posts nothing for them until it ticks.
void CCaptureController::ArrangeNextDrain() {
    const bool bAnnounced = m_pPort->IsNotifyPosted();
    const bool bLeftUnannounced = !bAnnounced && m_pPort->GetQueuedCount() > 0;
    const bool bOtherWork = bAnnounced && m_pThread != nullptr && m_pThread->IsOtherWorkWaiting();
    if (m_pThread != nullptr &&
        CDrainRule::WaitsForOtherWork(bLeftUnannounced, bAnnounced, bOtherWork)) {
        if (bLeftUnannounced) {
            m_pPort->HoldNotify();
        }
        m_bDrainDeferred = true;
        m_pThread->StartTimer(ECaptureTimer::Drain, std::chrono::milliseconds(0));
        return;
    }
    if (m_pPort->GetQueuedCount() == 0) {
        ReportReaderFailure();
    }
}

// The drain reports the last position of every run it hands the assembler, and every change a
// bar takes costs a repaint: the position is recorded at once and shown when CDrainRule says.
void CCaptureController::ProgressChanged(std::int32_t nPos) {
    if (nPos == m_nProgressPos) {
        return;
    }
    m_nProgressPos = nPos;
    const CDrainRule::CProgressPacing::Step step = m_progressPacing.Changed(Now());
    if (step.step == CDrainRule::CProgressPacing::EStep::TakeOverAfterDrain) {
        m_bProgressAfterDrain = true;
    } else if (step.step == CDrainRule::CProgressPacing::EStep::CatchUp) {
        StartTimer(ECaptureTimer::Progress, static_cast<std::int32_t>(step.delay.count()));
    }
}

void CCaptureController::ShowProgress() {
    StopTimer(ECaptureTimer::Progress);  // a catch-up may be pending: this take-over replaces it
    m_progressPacing.TookOver(Now());
    if (m_pView != nullptr) {
        m_pView->SetProgressPos(m_nProgressPos);
    }
}

// Bytes that wait for their drain are no silence: a window thread held up elsewhere must not
// ask again while the answer is there.
void CCaptureController::OnStallTimer() {
    if (!m_bVideo && std::exchange(m_bSnapshotWaiting, false) && IsOpen()) {
        m_bSnapshotUnanswered = m_pPort->GetQueuedCount() == 0;
        return;
    }
    if (!m_bVideo || m_bVideoHalted || !IsOpen()) {
        return;
    }
    if (m_pPort->GetQueuedCount() > 0) {
        WatchForStall();
        return;
    }
    ++m_nUnansweredRequests;
    SendCapture();
    WatchForStall();
}

void CCaptureController::OnReconnectTimer() {
    if (m_state != ELinkState::Lost) {
        return;
    }
    m_state = ELinkState::Reconnecting;
    m_pPort->BeginOpen(m_port);
}

// Show, then save, then ask for the next image. A file error from the store propagates from
// here, so the request of video mode is not sent for a frame that was not saved, and the stall
// timer does not send it either.
void CCaptureController::CompleteFrame() {
    const std::uint8_t* pData = m_assembler.GetFrameData();
    const std::int32_t nLength = m_assembler.GetFrameLength();
    m_meter.AddImage(Now());
    m_preview.ShowFrame(m_pView, pData, nLength);
    try {
        m_store.SaveFrame(pData, nLength);
    } catch (...) {
        m_bVideoHalted = true;
        StopTimer(ECaptureTimer::Stall);
        throw;
    }
    RecordFrame(pData, nLength);
    if (m_pEvents != nullptr) {
        m_pEvents->OnImageSaved(m_store.GetLastNumber(), m_store.GetLastPath(), nLength);
    }
    AskForNext();
}

// The camera has sent its image, whole or damaged: video asks for the next at once.
void CCaptureController::AskForNext() {
    if (m_bVideo) {
        SendCapture();
        WatchForStall();
    }
}

void CCaptureController::RecordFrame(const std::uint8_t* pData, std::int32_t nLength) {
    const bool bInScope = m_recordScope == ERecordScope::Every || m_bVideo;
    if (m_pRecorder == nullptr || !m_bRecord || m_bRecordHalted || !bInScope) {
        return;
    }
    CVideoRecorder::Picture picture;
    picture.jpeg = {pData, static_cast<std::size_t>(nLength)};
    picture.arrival = Now();
    picture.wallClock = std::chrono::system_clock::now();
    picture.nFile = m_store.GetLastNumber();
    picture.nCutImages = m_assembler.TakeLostImages();
    picture.nReconnects = std::exchange(m_nReconnects, 0);
    try {
        BeginRecording();
        m_pRecorder->Add(picture);
    } catch (const CFileError& e) {
        m_bRecordHalted = true;
        StopTimer(ECaptureTimer::Record);
        m_recordError = e;
    }
}

// Each second of a recording: what came since goes to the disk, and the window shows the new
// length.
void CCaptureController::OnRecordTimer() {
    if (m_pRecorder == nullptr || !m_pRecorder->IsRecording()) {
        return;
    }
    StartTimer(ECaptureTimer::Record, RECORD_TICK_MS);
    try {
        m_pRecorder->Sync();
    } catch (const CFileError&) {
        m_bRecordHalted = true;
        StopTimer(ECaptureTimer::Record);
        throw;
    }
}

// The write's result is not looked at: a request that does not reach the camera brings no
// image, which in video mode the stall timer makes up for, and otherwise the user asks again. A
// write that finds the link gone reports the loss through the port, as the reader does.
void CCaptureController::SendCapture() {
    m_stallRule.Requested(Now());
    m_pPort->Write(&CMD_CAPTURE, 1);
}

// The learned limit, after a request or inside an image. Asking again inside an image gives
// nothing up: the open image still completes if its bytes come, and the answer's FF D8 starts
// the next in its place if its end was lost.
std::int32_t CCaptureController::StallInterval() const {
    if (m_nFixedStallMs > 0) {
        return m_nFixedStallMs;
    }
    const std::chrono::milliseconds limit =
        m_assembler.IsReceiving() ? m_stallRule.ImageGapLimit() : m_stallRule.AnswerLimit();
    // Each request in a row that went unanswered doubles the wait: a camera that has just
    // become slower than the limit is asked again a few times at the most, not every limit.
    const int nDoublings = std::min(m_nUnansweredRequests, 3);
    const auto longer = std::min(limit * (1 << nDoublings), CStallRule::CEILING);
    return static_cast<std::int32_t>(longer.count());
}

void CCaptureController::WatchForStall() {
    if (m_bVideo && !m_bVideoHalted && IsOpen()) {
        StartTimer(ECaptureTimer::Stall, StallInterval());
    }
}

// The port looks open but receives nothing more. With reconnecting turned off, closing it and
// saying why shows the user where things stand.
void CCaptureController::ReportReaderFailure() {
    const Outcome stopped = m_pPort->TakeReaderFailure();
    if (stopped) {
        return;
    }
    if (m_bReconnect) {
        LoseLink();
        return;
    }
    m_assembler.DropFrame();
    ClosePort();
    // The port's loss is what the user must hear first; a recording that then failed to end
    // is told in the same box.
    try {
        if (m_recordScope == ERecordScope::Video) {
            StopRecording();
        }
    } catch (const CFileError& e) {
        throw CPortError(stopped.strLine + "\n" + e.what());
    }
    throw CPortError(stopped.strLine);
}

// Nothing of the frame under way is saved or shown: its bytes would be cut, and a frame merged
// from two answers is worse. A Snapshot in flight is not repeated.
void CCaptureController::LoseLink() {
    m_assembler.DropFrame();
    m_pPort->Close();
    StopTimer(ECaptureTimer::Stall);
    ScheduleReconnect();
}

void CCaptureController::ScheduleReconnect() {
    m_state = ELinkState::Lost;
    const std::chrono::milliseconds pause = m_reconnectPlan.NextPause();
    m_nextAttempt = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::system_clock::now() + pause);
    StartTimer(ECaptureTimer::Reconnect, static_cast<std::int32_t>(pause.count()));
}
