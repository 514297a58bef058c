// Links the serial port to the frame assembler, the picture's sinks and the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/DrainRule.h"
#include "capture/FrameAssembler.h"
#include "capture/ICaptureThread.h"
#include "capture/IPictureSink.h"
#include "capture/LinkMeter.h"
#include "capture/LinkStatus.h"
#include "capture/ProgressShow.h"
#include "capture/ReconnectPlan.h"
#include "capture/StallRule.h"
#include "serial/ISerialPort.h"
#include "serial/SerialPortEntry.h"

class ICaptureView;

// Opens and closes the port, sends CMD_CAPTURE, and drains received bytes into the assembler.
// Each completed frame is handed to the sinks in the order they were added (main wires the
// preview, the store, the recorder, ...), then, in video mode, followed by the next request. A
// sink that holds video (the store, when a picture cannot be saved) ends the drain at once: the
// rest of the bytes stay queued and no request goes out. In video mode a request that brings
// nothing for the stall interval is sent again, so a lost request or a lost end of image does not
// stop the video; the interval follows the camera's pace after a request and the link's inside an
// image (CStallRule). A Snapshot is one request: one that brings nothing for the stall interval is
// reported, not repeated.
//
// A link that goes away (the camera switched off or out of range, the adapter pulled) is opened
// again by itself: the partial frame is dropped, the port closed, and the same port number is
// opened again after growing pauses (CReconnectPlan), each attempt off the window thread. Once it
// is back, video asks for the next image at once. The user's Close ends this; a port the user
// closed is never opened again by itself.
//
// What fails on the way (a picture that cannot be saved, a recording that stops, a link lost for
// good) comes back from the call that met it, for the front end to tell the user; the
// controller goes on as it says. The front end's thread only.
class CCaptureController {
public:
    explicit CCaptureController(std::unique_ptr<ISerialPort> pPort);
    ~CCaptureController();  // closes the port if it is open

    CCaptureController(const CCaptureController&) = delete;
    CCaptureController& operator=(const CCaptureController&) = delete;

    // The thread that runs the pipeline and receives the port's notifications, and what shows
    // its progress (nullptr: nothing is shown, as in the headless program).
    void SetFrontEnd(ICaptureThread* pThread, ICaptureView* pView);
    // Each completed picture goes to sink after those added before it; sink outlives the
    // controller.
    void AddSink(IPictureSink& sink);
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
    // Closes the port, gives an opening up and stops reconnecting: the port stays closed. The
    // sinks hear of it (a video's recording ends); fails as they do, after closing.
    Outcome Close();
    bool IsOpen() const;
    // Whether a lost link is opened again by itself (on unless turned off); off, a lost link
    // closes the port and fails, as any failure of the reader.
    void SetReconnect(bool bOn) { m_bReconnect = bOn; }
    void SetReconnectPlan(const CReconnectPlan& plan) { m_reconnectPlan = plan; }
    LinkStatus GetLinkStatus() const;
    // Bytes of the image under way; 0 between images.
    std::int32_t GetImageBytes() const {
        return m_assembler.IsReceiving() ? m_assembler.GetFrameLength() : 0;
    }
    ELinkState GetLinkState() const { return m_state; }
    // The port the user opened last (a lost link is opened again under it).
    const SerialPortEntry& GetPort() const { return m_port; }
    // The system says the device of the open port was removed: the link is lost at once, as
    // when its reader stops, rather than when a driver that never ends its wait gets round to
    // it. Opened again by itself; with reconnecting off, closed, and this fails saying why.
    Outcome PortRemoved();
    // The computer is about to sleep: an open link is closed as a lost one (a driver's handle
    // is stale after sleep, and an adapter plugged in again could not get its number back),
    // and opened again by Resume. Video stays on.
    void Suspend();
    // The computer woke up: a link that is lost is tried again at once, its pauses begun anew.
    void Resume();
    void RequestSnapshot();
    // The sinks hear of it (off ends video's recording); fails as they do.
    Outcome SetVideo(bool bOn);
    bool IsVideo() const { return m_bVideo; }

    // Takes the bytes that were queued when it began, for at most CDrainRule::DRAIN_BUDGET, so
    // the thread's other events get their turn however fast bytes come; when more wait, the
    // next drain comes on the Drain timer. Nothing while such a drain waits. Fails, with the
    // port closed, when the port's reader stopped on a failure and the link is not opened again,
    // and as the sinks fail (a picture that could not be saved).
    Outcome OnPortReceive();
    // A timer's tick (ICaptureThread::StartTimer). Stall: in video mode, asks again; after a
    // Snapshot, only notes that the camera did not answer. Reconnect: the next attempt to open
    // the lost port begins. Drain: as OnPortReceive. Progress: the bar catches up. Record: the
    // sinks' own tick.
    Outcome OnTimer(ECaptureTimer timer);

    // A fixed stall interval in place of the learned one (CStallRule), for tests.
    void SetStallInterval(std::int32_t nMs) { m_nFixedStallMs = nMs; }

    // One request lost on a poor line is common; two in a row mean the camera is not answering.
    static constexpr int SILENT_AFTER_REQUESTS = 2;

private:
    // Every sink's answer to handler, each failure told.
    Outcome ToEverySink(const std::function<Outcome(IPictureSink&)>& handler);
    // The port alone: closed, no opening, no reconnecting.
    void ClosePort();
    void OnStallTimer();
    void OnReconnectTimer();
    Outcome Drain();
    // After a drain: whether the next one comes on the Drain timer (CDrainRule).
    Outcome ArrangeNextDrain();
    void StartTimer(ECaptureTimer timer, std::int32_t nMs);
    void StopTimer(ECaptureTimer timer);
    ICaptureThread::Clock::time_point Now() const;
    // The port is open: counting starts afresh.
    void Opened();
    // Hands the picture to every sink, then does what they asked; a failure is kept for the end
    // of the drain. False when a sink held video.
    bool CompleteFrame();
    void AskForNext();
    void SendCapture();
    // Starts the stall timer afresh while video mode waits on an open port.
    void WatchForStall();
    std::int32_t StallInterval() const;
    Outcome ReportReaderFailure();
    // The reader stopped: the link is gone until the next attempt brings it back.
    void LoseLink();
    void ScheduleReconnect();

    std::unique_ptr<ISerialPort> m_pPort;
    CFrameAssembler m_assembler;
    std::vector<IPictureSink*> m_sinks;
    ICaptureThread* m_pThread = nullptr;
    bool m_bVideo = false;
    // A sink held video mode's requests; the user resumes it (Video, Snapshot).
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
    std::optional<ICaptureThread::Clock::time_point> m_lastReceived;
    // A drain waits on the Drain timer: receive notifications meanwhile bring nothing more.
    bool m_bDrainDeferred = false;
    CProgressShow m_progress;
    // What the sinks reported during the drain under way, told at its end.
    Outcome m_sinkFailure;
    // Links that came back since the last picture.
    std::uint32_t m_nReconnects = 0;
    // Images dropped as damaged by the line since the port was opened.
    std::uint32_t m_nDamagedImages = 0;
};
