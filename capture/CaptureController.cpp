#include "capture/CaptureController.h"

#include <utility>

#include "platform/CnComm.h"
#include "platform/ICaptureWindow.h"

CCaptureController::CCaptureController() : CCaptureController(std::make_unique<CnComm>()) {}

CCaptureController::CCaptureController(std::unique_ptr<ISerialPort> pPort)
    : m_pPort(std::move(pPort)) {}

CCaptureController::~CCaptureController() {
    if (m_pPort->IsOpen()) {
        m_pPort->Close(CLOSE_WAIT_MS);
    }
}

void CCaptureController::SetNotifyWindow(ICaptureWindow* pWindow) {
    m_pWindow = pWindow;
    m_pPort->SetNotify(pWindow);
}

bool CCaptureController::Open(std::int32_t nPort) {
    return m_pPort->Open(nPort);
}

void CCaptureController::Close() {
    m_pPort->Close(CLOSE_WAIT_MS);
}

bool CCaptureController::IsOpen() const {
    return m_pPort->IsOpen();
}

void CCaptureController::RequestSnapshot() {
    SendCapture();
}

void CCaptureController::SetVideo(bool bOn) {
    m_bVideo = bOn;
    if (bOn) {
        SendCapture();
    }
}

// Takes bytes until the queue is empty, so bytes that arrive meanwhile are taken too and a
// later notification for the same batch finds nothing.
void CCaptureController::OnPortReceive() {
    std::uint8_t b = 0;
    while (m_pPort->ReadByte(&b) == 1) {
        const PushResult result = m_assembler.PushByte(b);
        if (result.bProgress && m_pWindow != nullptr) {
            m_pWindow->SetProgressPos(result.nProgressPos);
        }
        if (result.bFrameComplete) {
            CompleteFrame();
        }
    }
}

// Show, then save, then ask for the next image. A file error from the store propagates from
// here, so the request of video mode is not sent for a frame that was not saved.
void CCaptureController::CompleteFrame() {
    const std::uint8_t* pData = m_assembler.GetFrameData();
    const std::int32_t nLength = m_assembler.GetFrameLength();
    m_preview.ShowFrame(m_pWindow, pData, nLength);
    m_store.SaveFrame(pData, nLength);
    if (m_bVideo) {
        SendCapture();
    }
}

// The write's result is not looked at: a request that does not reach the camera simply brings
// no image, and the user asks again.
void CCaptureController::SendCapture() {
    m_pPort->Write(&CMD_CAPTURE, 1);
}
