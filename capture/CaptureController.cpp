#include "capture/CaptureController.h"

#include <chrono>
#include <string>
#include <utility>

#include "capture/ICaptureWindow.h"
#include "capture/JpegMarkers.h"
#include "capture/PortError.h"
#include "serial/ISerialPort.h"
#include "serial/WakeRule.h"

namespace {
constexpr std::size_t CLOCK_EVERY_BYTES = 64 * 1024;
}  // namespace

// The end of an image is what the window must act on at once (show, save, ask for the next);
// the bytes before it may come to the window in batches.
CCaptureController::CCaptureController(std::unique_ptr<ISerialPort> pPort)
    : m_pPort(std::move(pPort)) {
    m_pPort->SetUrgentPair(JPEG_MARKER, JPEG_EOI);
}

CCaptureController::~CCaptureController() {
    if (m_pPort->IsOpen()) {
        m_pPort->Close();
    }
}

void CCaptureController::SetNotifyWindow(ICaptureWindow* pWindow) {
    m_pWindow = pWindow;
    m_pPort->SetNotify(pWindow);
}

// A port opened again with video mode on has no request under way: the stall timer sends one.
bool CCaptureController::Open(std::int32_t nPort) {
    if (!m_pPort->Open(nPort)) {
        return false;
    }
    WatchForStall();
    return true;
}

void CCaptureController::BeginOpen(std::int32_t nPort) {
    m_pPort->BeginOpen(nPort);
}

// A port opened with video mode on has no request under way: the stall timer sends one.
EOpenStep CCaptureController::OnPortOpened() {
    const EOpenStep step = m_pPort->FinishOpen();
    if (step == EOpenStep::Opened) {
        WatchForStall();
    }
    return step;
}

bool CCaptureController::IsOpening() const {
    return m_pPort->IsOpening();
}

void CCaptureController::Close() {
    m_pPort->Close();
    if (m_pWindow != nullptr) {
        m_pWindow->StopStallTimer();
    }
}

bool CCaptureController::IsOpen() const {
    return m_pPort->IsOpen();
}

std::string CCaptureController::GetOpenFailure() const {
    return m_pPort->GetOpenFailure();
}

void CCaptureController::RequestSnapshot() {
    m_bVideoHalted = false;
    SendCapture();
    WatchForStall();
}

void CCaptureController::SetVideo(bool bOn) {
    m_bVideo = bOn;
    if (bOn) {
        m_bVideoHalted = false;
        SendCapture();
        WatchForStall();
    } else if (m_pWindow != nullptr) {
        m_pWindow->StopStallTimer();
    }
}

// Bytes that arrive while the drain runs, and bytes left when its time is up, wait for the
// notification it posts, behind the window's other events. Any byte counts as the camera answering,
// so it restarts the stall timer.
void CCaptureController::OnPortReceive() {
    std::size_t nLeft = m_pPort->BeginDrain();
    if (nLeft == 0) {
        ReportReaderFailure();
        return;
    }
    WatchForStall();
    const auto deadline = std::chrono::steady_clock::now() + CWakeRule::DRAIN_BUDGET;
    std::uint8_t b = 0;
    for (std::size_t nTaken = 1; nLeft > 0 && m_pPort->ReadByte(&b) == 1; --nLeft, ++nTaken) {
        const PushResult result = m_assembler.PushByte(b);
        if (result.bProgress && m_pWindow != nullptr) {
            m_pWindow->SetProgressPos(result.nProgressPos);
        }
        if (result.bFrameComplete) {
            CompleteFrame();
        }
        // The clock is read rarely enough to cost nothing per byte.
        if ((result.bFrameComplete || nTaken % CLOCK_EVERY_BYTES == 0) &&
            std::chrono::steady_clock::now() >= deadline) {
            break;
        }
    }
    if (m_pPort->GetQueuedCount() > 0) {
        m_pPort->NotifyAgain();
        return;
    }
    ReportReaderFailure();
}

void CCaptureController::OnStallTimer() {
    if (m_bVideo && !m_bVideoHalted && IsOpen()) {
        SendCapture();
        WatchForStall();
    }
}

// Show, then save, then ask for the next image. A file error from the store propagates from
// here, so the request of video mode is not sent for a frame that was not saved, and the stall
// timer does not send it either.
void CCaptureController::CompleteFrame() {
    const std::uint8_t* pData = m_assembler.GetFrameData();
    const std::int32_t nLength = m_assembler.GetFrameLength();
    m_preview.ShowFrame(m_pWindow, pData, nLength);
    try {
        m_store.SaveFrame(pData, nLength);
    } catch (...) {
        m_bVideoHalted = true;
        if (m_pWindow != nullptr) {
            m_pWindow->StopStallTimer();
        }
        throw;
    }
    if (m_bVideo) {
        SendCapture();
        WatchForStall();
    }
}

// The write's result is not looked at: a request that does not reach the camera brings no
// image, which in video mode the stall timer makes up for, and otherwise the user asks again.
void CCaptureController::SendCapture() {
    m_pPort->Write(&CMD_CAPTURE, 1);
}

void CCaptureController::WatchForStall() {
    if (m_pWindow != nullptr && m_bVideo && !m_bVideoHalted && IsOpen()) {
        m_pWindow->StartStallTimer(m_nStallIntervalMs);
    }
}

// The port looks open but receives nothing more: closing it shows the user where things stand.
void CCaptureController::ReportReaderFailure() {
    const std::string strCause = m_pPort->TakeReaderFailure();
    if (strCause.empty()) {
        return;
    }
    Close();
    throw CPortError(strCause);
}
