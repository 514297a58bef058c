// Links the serial port to the frame assembler, the preview, the store and the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "capture/DrainRule.h"
#include "capture/FileError.h"
#include "capture/FrameAssembler.h"
#include "capture/FramePreview.h"
#include "capture/FrameStore.h"
#include "capture/ICaptureThread.h"
#include "capture/LinkMeter.h"
#include "capture/LinkStatus.h"
#include "capture/ReconnectPlan.h"
#include "capture/StallRule.h"
#include "serial/ISerialPort.h"
#include "serial/SerialPortEntry.h"

class ICaptureEvents;
class ICaptureView;
class CVideoRecorder;

// Which saved pictures a recorder takes.
enum class ERecordScope {
    Video,  // video mode's, from the first picture after recording is turned on to video's end
    Every,  // every picture, until StopRecording
};

// Opens and closes the port, sends CMD_CAPTURE, and drains received bytes into the assembler.
// Each completed frame is shown, then saved, then, in video mode, followed by the next request.
// A file error of the store leaves the drain at once: the rest of the bytes stay queued and no
// request goes out. In video mode a request that brings nothing for the stall interval is sent
// again, so a lost request or a lost end of image does not stop the video; the interval follows
// the camera's pace after a request and the link's inside an image (CStallRule). A Snapshot is
// one request: one that brings nothing for the stall interval is reported, not repeated.
//
// A link that goes away (the camera switched off or out of range, the adapter pulled) is opened
// again by itself: the partial frame is dropped, the port closed, and the same port number is
// opened again after growing pauses (CReconnectPlan), each attempt off the window thread. Once it
// is back, video asks for the next image at once. The user's Close ends this; a port the user
// closed is never opened again by itself. The front end's thread only.
class CCaptureController {
public:
    // Saves every picture in store, which outlives the controller.
    CCaptureController(std::unique_ptr<ISerialPort> pPort, CFrameStore& store);
    ~CCaptureController();  // closes the port if it is open

    CCaptureController(const CCaptureController&) = delete;
    CCaptureController& operator=(const CCaptureController&) = delete;

    // The thread that runs the pipeline and receives the port's notifications, and what shows
    // its progress and pictures (nullptr: nothing is shown, as in the headless program).
    void SetFrontEnd(ICaptureThread* pThread, ICaptureView* pView);
    // Who hears of each saved picture (nullptr: nobody).
    void SetEvents(ICaptureEvents* pEvents) { m_pEvents = pEvents; }
    // Records pictures into recorder (nullptr: none), which outlives the controller; off until
    // SetRecording turns it on.
    void SetRecorder(CVideoRecorder* pRecorder, ERecordScope scope);
    // On: the next picture in scope starts a recording, unless one runs. Off: the recording
    // under way ends. Raises CFileError as StopRecording.
    void SetRecording(bool bOn);
    bool IsRecordingOn() const { return m_bRecord; }
    // Turns recording on and begins the recording now, in the store's folder, rather than at
    // the first picture, so a film that cannot be created is told before anything is asked
    // for. Raises CFileError then.
    void StartRecording();
    // Ends the recording under way, the last picture held until now. Raises CFileError when its
    // end cannot be written; the film still plays up to its last picture.
    void StopRecording();
    // The rate in baud the next Open or BeginOpen sets; the attempts that bring a lost link back
    // keep the rate the user opened it at.
    void SetLineRate(std::uint32_t nRate) { m_pPort->SetLineRate(nRate); }
    // Fails as ISerialPort::Open, with the port closed.
    Outcome Open(const SerialPortEntry& port);
    // Opens off the window thread (ISerialPort::BeginOpen); the window hands the port's
    // PostPortOpened to OnPortOpened, which tells how it ended.
    void BeginOpen(const SerialPortEntry& port);
    // Failed carries why, as ISerialPort::FinishOpen gives it.
    OpenStep OnPortOpened();
    bool IsOpening() const;
    // Closes the port, gives an opening up and stops reconnecting: the port stays closed. Video's
    // recording ends (StopRecording, whose CFileError it raises, after closing).
    void Close();
    bool IsOpen() const;
    // Whether a lost link is opened again by itself (on unless turned off); off, a lost link
    // closes the port and raises CPortError, as any failure of the reader.
    void SetReconnect(bool bOn) { m_bReconnect = bOn; }
    void SetReconnectPlan(const CReconnectPlan& plan) { m_reconnectPlan = plan; }
    LinkStatus GetLinkStatus() const;
    // Bytes of the image under way; 0 between images.
    std::int32_t GetImageBytes() const {
        return m_assembler.IsReceiving() ? m_assembler.GetFrameLength() : 0;
    }
    ELinkState GetLinkState() const { return m_state; }
    void RequestSnapshot();
    // Off ends video's recording (StopRecording, whose CFileError it raises).
    void SetVideo(bool bOn);
    bool IsVideo() const { return m_bVideo; }

    // Takes the bytes that were queued when it began, for at most CDrainRule::DRAIN_BUDGET, so
    // the thread's other events get their turn however fast bytes come; when more wait, the
    // next drain comes on the Drain timer. Nothing while such a drain waits. Raises CPortError,
    // with the port closed, when the port's reader stopped on a failure, and CFileError when a
    // picture could not be saved.
    void OnPortReceive();
    // A timer's tick (ICaptureThread::StartTimer). Stall: in video mode, asks again; after a
    // Snapshot, only notes that the camera did not answer. Reconnect: the next attempt to open
    // the lost port begins. Drain: as OnPortReceive. Progress: the bar catches up.
    void OnTimer(ECaptureTimer timer);

    // A fixed stall interval in place of the learned one (CStallRule), for tests.
    void SetStallInterval(std::int32_t nMs) { m_nFixedStallMs = nMs; }

    // A recording goes to the disk, and its length in the title moves on, once a second.
    static constexpr std::int32_t RECORD_TICK_MS = 1000;
    // The stall interval before the camera's pace is known: at 115200 baud a camera sends about
    // 11 kB a second, and one that is slow to start a picture takes a few hundred milliseconds;
    // two seconds of silence is well past both.
    static constexpr std::int32_t STALL_INTERVAL_MS =
        static_cast<std::int32_t>(CStallRule::CEILING.count());
    // One request lost on a poor line is common; two in a row mean the camera is not answering.
    static constexpr int SILENT_AFTER_REQUESTS = 2;

private:
    // The port alone: closed, no opening, no reconnecting.
    void ClosePort();
    void OnStallTimer();
    void OnReconnectTimer();
    void Drain();
    // After a drain: whether the next one comes on the Drain timer (CDrainRule).
    void ArrangeNextDrain();
    void ProgressChanged(std::int32_t nPos);
    void ShowProgress();
    void StartTimer(ECaptureTimer timer, std::int32_t nMs);
    void StopTimer(ECaptureTimer timer);
    ICaptureThread::Clock::time_point Now() const;
    // The port is open: counting starts afresh.
    void Opened();
    void CompleteFrame();
    void AskForNext();
    // A saved picture goes into the recording when it is in scope. A failure is kept for the
    // end of the drain: the recording has stopped, but video goes on.
    void RecordFrame(const std::uint8_t* pData, std::int32_t nLength);
    void OnRecordTimer();
    // A recording begins unless one runs.
    void BeginRecording();
    // A recording's failure kept by RecordFrame, raised now.
    void RaiseRecordError();
    void SendCapture();
    // Starts the stall timer afresh while video mode waits on an open port.
    void WatchForStall();
    std::int32_t StallInterval() const;
    void ReportReaderFailure();
    // The reader stopped: the link is gone until the next attempt brings it back.
    void LoseLink();
    void ScheduleReconnect();

    std::unique_ptr<ISerialPort> m_pPort;
    CFrameAssembler m_assembler;
    CFrameStore& m_store;
    CFramePreview m_preview;
    ICaptureThread* m_pThread = nullptr;
    ICaptureView* m_pView = nullptr;
    ICaptureEvents* m_pEvents = nullptr;
    bool m_bVideo = false;
    // A file error stopped video mode's requests; the user resumes it (Video, Snapshot).
    bool m_bVideoHalted = false;
    std::int32_t m_nFixedStallMs = 0;  // 0: the learned interval
    CStallRule m_stallRule;

    ELinkState m_state = ELinkState::Closed;
    SerialPortEntry m_port;  // the port the user opened, which a lost link opens again
    bool m_bReconnect = true;
    CReconnectPlan m_reconnectPlan;
    std::chrono::system_clock::time_point m_nextAttempt;
    // Video's requests in a row that brought nothing for the stall interval.
    int m_nUnansweredRequests = 0;
    // A Snapshot's request waits for its first byte; one that brought nothing for the stall
    // interval shows the camera as silent until a byte comes.
    bool m_bSnapshotWaiting = false;
    bool m_bSnapshotUnanswered = false;
    CLinkMeter m_meter;
    // A drain waits on the Drain timer: receive notifications meanwhile bring nothing more.
    bool m_bDrainDeferred = false;
    CDrainRule::CProgressPacing m_progressPacing;
    CVideoRecorder* m_pRecorder = nullptr;
    ERecordScope m_recordScope = ERecordScope::Video;
    bool m_bRecord = false;
    // A recording failed: none starts again until recording or video is turned on anew.
    bool m_bRecordHalted = false;
    std::optional<CFileError> m_recordError;
    // Links that came back since the last recorded picture.
    std::uint32_t m_nReconnects = 0;
    // Images dropped as damaged by the line since the port was opened.
    std::uint32_t m_nDamagedImages = 0;
    std::int32_t m_nProgressPos = 0;
    bool m_bProgressAfterDrain = false;
};
