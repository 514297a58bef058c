// Links the serial port to the frame assembler, the preview, the store and the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/FrameAssembler.h"
#include "capture/FramePreview.h"
#include "capture/FrameStore.h"
#include "serial/ISerialPort.h"

class ICaptureWindow;

// Opens and closes the port, sends CMD_CAPTURE, and drains received bytes into the assembler.
// Each completed frame is shown, then saved, then, in video mode, followed by the next request.
// A file error of the store leaves the drain at once: the rest of the bytes stay queued and no
// request goes out. In video mode a request that brings nothing for the stall interval is sent
// again, so a lost request or a lost end of image does not stop the video. Window thread only.
class CCaptureController {
public:
    explicit CCaptureController(std::unique_ptr<ISerialPort> pPort);
    ~CCaptureController();  // closes the port if it is open

    CCaptureController(const CCaptureController&) = delete;
    CCaptureController& operator=(const CCaptureController&) = delete;

    void SetNotifyWindow(ICaptureWindow* pWindow);
    bool Open(std::int32_t nPort);
    // Opens off the window thread (ISerialPort::BeginOpen); the window hands the port's
    // PostPortOpened to OnPortOpened, which tells how it ended.
    void BeginOpen(std::int32_t nPort);
    EOpenStep OnPortOpened();
    bool IsOpening() const;
    void Close();
    bool IsOpen() const;
    // Why the last Open gave false, as a line for the user.
    std::string GetOpenFailure() const;
    void RequestSnapshot();
    void SetVideo(bool bOn);
    bool IsVideo() const { return m_bVideo; }

    // Takes the bytes that were queued when it began, for at most CWakeRule::DRAIN_BUDGET, so
    // the window's other events get their turn however fast bytes come; when more wait, it
    // asks the port for one more drain. Raises
    // CPortError, with the port closed, when the port's reader stopped on a failure.
    void OnPortReceive();
    // The stall timer's tick: in video mode, asks again.
    void OnStallTimer();

    // How long video mode waits for a byte before it asks again.
    void SetStallInterval(std::int32_t nMs) { m_nStallIntervalMs = nMs; }

    // At 115200 baud a camera sends about 11 kB a second, and one that is slow to start a
    // picture takes a few hundred milliseconds; two seconds of silence is well past both.
    static constexpr std::int32_t STALL_INTERVAL_MS = 2000;

private:
    void CompleteFrame();
    void SendCapture();
    // Starts the stall timer afresh while video mode waits on an open port.
    void WatchForStall();
    void ReportReaderFailure();

    std::unique_ptr<ISerialPort> m_pPort;
    CFrameAssembler m_assembler;
    CFrameStore m_store;
    CFramePreview m_preview;
    ICaptureWindow* m_pWindow = nullptr;
    bool m_bVideo = false;
    // A file error stopped video mode's requests; the user resumes it (Video, Snapshot).
    bool m_bVideoHalted = false;
    std::int32_t m_nStallIntervalMs = STALL_INTERVAL_MS;
};
