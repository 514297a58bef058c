// Links the serial port to the frame assembler, the preview, the store and the window.
#pragma once

#include <cstdint>
#include <memory>

#include "capture/FrameAssembler.h"
#include "capture/FramePreview.h"
#include "capture/FrameStore.h"

class ICaptureWindow;
class ISerialPort;

// Opens and closes the port, sends CMD_CAPTURE, and drains every received byte into the
// assembler. Each completed frame is shown, then saved, then, in video mode, followed by the
// next request. A file error of the store leaves the drain at once: the rest of the bytes stay
// queued and no request goes out. Window thread only.
class CCaptureController {
public:
    CCaptureController();  // with the platform's serial port
    explicit CCaptureController(std::unique_ptr<ISerialPort> pPort);
    ~CCaptureController();  // closes the port if it is open

    CCaptureController(const CCaptureController&) = delete;
    CCaptureController& operator=(const CCaptureController&) = delete;

    void SetNotifyWindow(ICaptureWindow* pWindow);
    bool Open(std::int32_t nPort);
    void Close();
    bool IsOpen() const;
    void RequestSnapshot();
    void SetVideo(bool bOn);
    bool IsVideo() const { return m_bVideo; }
    void OnPortReceive();

    static constexpr int CLOSE_WAIT_MS = 500;

private:
    void CompleteFrame();
    void SendCapture();

    std::unique_ptr<ISerialPort> m_pPort;
    CFrameAssembler m_assembler;
    CFrameStore m_store;
    CFramePreview m_preview;
    ICaptureWindow* m_pWindow = nullptr;
    bool m_bVideo = false;
};
