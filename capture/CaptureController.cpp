#include "capture/CaptureController.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "capture/CameraProtocol.h"
#include "capture/JpegMarkers.h"
#include "serial/ISerialPort.h"

namespace {
constexpr std::size_t CLOCK_EVERY_BYTES = 64 * 1024;
}  // namespace

// The end of an image is what the window must act on at once (show, save, ask for the next);
// the bytes before it may come to the window in batches.
CCaptureController::CCaptureController(std::unique_ptr<ISerialPort> pPort)
    : m_pPort(std::move(pPort)) {
    m_pPort->SetUrgentPair(JPEG_MARKER, JPEG_EOI);
}

// A recording still under way is its sink's to end.
CCaptureController::~CCaptureController() {
    if (m_pPort->IsOpen()) {
        m_pPort->Close();
    }
}

void CCaptureController::SetFrontEnd(ICaptureThread* pThread, ICaptureView* pView) {
    m_pThread = pThread;
    m_progress.SetFrontEnd(pThread, pView);
    m_pPort->SetNotify(pThread);
    for (IPictureSink* pSink : m_sinks) {
        pSink->SetThread(pThread);
    }
}

void CCaptureController::AddSink(IPictureSink& sink) {
    m_sinks.push_back(&sink);
    sink.SetThread(m_pThread);
}

Outcome CCaptureController::ToEverySink(const std::function<Outcome(IPictureSink&)>& handler) {
    Outcome told;
    for (IPictureSink* pSink : m_sinks) {
        told.Also(handler(*pSink));
    }
    return told;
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

Outcome CCaptureController::Close() {
    ClosePort();
    return ToEverySink([](IPictureSink& sink) { return sink.OnClosed(); });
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
    status.strLineNote = m_state == ELinkState::Open ? m_pPort->LineNote() : std::string();
    status.nextAttempt = m_nextAttempt;
    status.nDamagedImages = m_nDamagedImages;
    status.lastReceived = m_lastReceived;
    for (IPictureSink* pSink : m_sinks) {
        pSink->Describe(status);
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
Outcome CCaptureController::SetVideo(bool bOn) {
    const bool bWasVideo = std::exchange(m_bVideo, bOn);
    m_nUnansweredRequests = 0;
    m_bSnapshotWaiting = false;
    m_bSnapshotUnanswered = false;
    if (bOn && IsOpen()) {
        m_bVideoHalted = false;
        SendCapture();
        WatchForStall();
    } else if (!bOn) {
        StopTimer(ECaptureTimer::Stall);
    }
    return bOn == bWasVideo ? Outcome::Ok()
                            : ToEverySink([bOn](IPictureSink& sink) { return sink.OnVideo(bOn); });
}

// A drain that waits on its timer takes every byte queued by then.
Outcome CCaptureController::OnPortReceive() {
    return m_bDrainDeferred ? Outcome::Ok() : Drain();
}

Outcome CCaptureController::OnTimer(ECaptureTimer timer) {
    switch (timer) {
        case ECaptureTimer::Stall:
            OnStallTimer();
            break;
        case ECaptureTimer::Reconnect:
            OnReconnectTimer();
            break;
        case ECaptureTimer::Drain:
            m_bDrainDeferred = false;
            return Drain();
        case ECaptureTimer::Progress:
            m_progress.Show();
            break;
        case ECaptureTimer::Record:
            return ToEverySink([](IPictureSink& sink) { return sink.OnTick(); });
    }
    return Outcome::Ok();
}

// Bytes that arrive while the drain runs, and bytes left when its time is up, wait for the next
// drain, behind the thread's other events. Any byte counts as the camera answering, so it
// restarts the stall timer. The bar takes the last position over even when a picture that
// cannot be saved ends the drain early.
Outcome CCaptureController::Drain() {
    std::size_t nLeft = m_pPort->BeginDrain();
    if (nLeft == 0) {
        return ReportReaderFailure();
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
    m_lastReceived = start;
    std::size_t nSinceClock = 0;
    bool bHeld = false;
    while (nLeft > 0) {
        const std::span<const std::uint8_t> run = m_pPort->PeekReceived();
        if (run.empty()) {
            break;
        }
        // The clock is read rarely enough to cost nothing per byte: after every image, and
        // after every CLOCK_EVERY_BYTES.
        const std::size_t nOffered = std::min({run.size(), nLeft, CLOCK_EVERY_BYTES - nSinceClock});
        m_assembler.SetLineError(m_pPort->IsReceivedDamaged());
        const PushRunResult result = m_assembler.PushBytes(run.data(), nOffered);
        // Before the completion, which may end the drain: the bytes after it stay queued.
        m_pPort->ConsumeReceived(result.nTaken);
        nLeft -= result.nTaken;
        nSinceClock += result.nTaken;
        if (result.bProgress) {
            m_progress.Changed(result.nProgressPos);
        }
        if (result.bFrameStarted) {
            m_stallRule.ImageStarted();
        }
        if (result.bFrameComplete) {
            m_stallRule.ImageEnded();
            bHeld = !CompleteFrame();
            if (bHeld) {
                break;
            }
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
    m_nDamagedImages += m_assembler.TakeDamagedImages();
    m_progress.DrainEnded();
    Outcome told = std::exchange(m_sinkFailure, Outcome::Ok());
    if (bHeld) {
        return told;
    }
    WatchForStall();  // after the bytes: whether an image is under way decides how long
    told.Also(ArrangeNextDrain());
    return told;
}

// A notification the reader posted meanwhile is queued already: it brings the next drain, unless
// input or painting waits, which the Drain timer lets go first. Bytes left without one always
// wait on the Drain timer, and the reader posts nothing for them until it ticks.
Outcome CCaptureController::ArrangeNextDrain() {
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
        return Outcome::Ok();
    }
    return m_pPort->GetQueuedCount() == 0 ? ReportReaderFailure() : Outcome::Ok();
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

// A picture the store could not save holds video: no request goes out for it, from here or
// from the stall timer. A sink that asks video to stop is answered once every sink has had the
// picture.
bool CCaptureController::CompleteFrame() {
    const std::uint8_t* pData = m_assembler.GetFrameData();
    const std::int32_t nLength = m_assembler.GetFrameLength();
    CompletedPicture picture;
    picture.pBytes = std::make_shared<const std::vector<std::uint8_t>>(pData, pData + nLength);
    picture.arrival = Now();
    picture.wallClock = std::chrono::system_clock::now();
    picture.bVideo = m_bVideo;
    picture.nCutImages = m_assembler.TakeLostImages();
    picture.nReconnects = std::exchange(m_nReconnects, 0);
    m_meter.AddImage(picture.arrival);
    EVideoAsk ask = EVideoAsk::GoOn;
    for (IPictureSink* pSink : m_sinks) {
        SinkReply reply = pSink->Take(picture);
        m_sinkFailure.Also(std::move(reply.outcome));
        if (reply.video == EVideoAsk::Hold) {
            m_bVideoHalted = true;
            StopTimer(ECaptureTimer::Stall);
            return false;
        }
        if (reply.video == EVideoAsk::Stop) {
            ask = EVideoAsk::Stop;
        }
    }
    if (ask == EVideoAsk::Stop) {
        m_sinkFailure.Also(SetVideo(false));
    }
    AskForNext();
    return true;
}

// The camera has sent its image, whole or damaged: video asks for the next at once.
void CCaptureController::AskForNext() {
    if (m_bVideo) {
        SendCapture();
        WatchForStall();
    }
}

// A failed write is left alone here: a request that does not reach the camera brings no image,
// which in video mode the stall timer makes up for, and otherwise the user asks again; a write
// that finds the link gone has reported the loss through the port (TakeReaderFailure), as the
// reader does, and that is what the user is told.
void CCaptureController::SendCapture() {
    m_stallRule.Requested(Now());
    static_cast<void>(m_pPort->Write(&CMD_CAPTURE, 1));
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
Outcome CCaptureController::ReportReaderFailure() {
    const Outcome stopped = m_pPort->TakeReaderFailure();
    if (stopped) {
        return stopped;
    }
    if (m_bReconnect) {
        LoseLink();
        return Outcome::Ok();
    }
    m_assembler.DropFrame();
    // The port's loss is what the user must hear first; a recording that then failed to end
    // is told in the same box.
    Outcome told = Outcome::Failed(
        "The COM port stopped receiving and was closed: " + stopped.strLine, stopped.nSystemCode);
    told.Also(Close());
    return told;
}

Outcome CCaptureController::PortRemoved() {
    if (m_state != ELinkState::Open) {
        return Outcome::Ok();  // lost already, or not ours to lose
    }
    if (m_bReconnect) {
        LoseLink();
        return Outcome::Ok();
    }
    m_assembler.DropFrame();
    Outcome told = Outcome::Failed("The COM port " + m_port.strText + " was removed and closed.");
    told.Also(Close());
    return told;
}

void CCaptureController::Suspend() {
    if (m_state == ELinkState::Open || m_state == ELinkState::Reconnecting) {
        LoseLink();
    }
}

void CCaptureController::Resume() {
    if (m_state != ELinkState::Lost) {
        return;
    }
    StopTimer(ECaptureTimer::Reconnect);
    m_reconnectPlan.Reset();
    OnReconnectTimer();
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
