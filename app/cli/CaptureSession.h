// One run of moravik-capture: open the port, ask for images on the schedule the options set,
// report each one, and end with the exit status that says how it went.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/cli/CaptureLoop.h"
#include "app/cli/CaptureOptions.h"
#include "capture/IPictureSink.h"
#include "capture/LinkStatus.h"
#include "serial/SerialPortEntry.h"

class CCaptureController;
class CCaptureReport;
class CRecordingSink;

// With no interval, video mode asks for the next image as each one is saved (and asks again
// after a loss, by the viewer's learned rule). With an interval, one request goes out at each
// step from the start, unless the last one is still being answered; one the camera let pass
// without a byte for the stall interval is asked again at the next step, and one a lost link cut
// off is asked again as soon as the link is back. As the last of the controller's sinks it
// reports every saved picture, and asks video to stop once the count is reached. The loop's
// thread only.
class CCaptureSession : public IPictureSink {
public:
    using Clock = std::chrono::steady_clock;

    // With a recording (one of the controller's sinks), the film begins before the port is
    // opened and ends with the run.
    CCaptureSession(const CaptureOptions& options, CCaptureController& controller,
                    CCaptureLoop& loop, CCaptureReport& report,
                    CRecordingSink* pRecording = nullptr);

    // Runs until the images are saved or the run ends otherwise; returns the exit status.
    int Run(const SerialPortEntry& port);

    SinkReply Take(CompletedPicture& picture) override;

private:
    // The port opened: nothing. Otherwise the status to end with.
    std::optional<int> Open(const SerialPortEntry& port);
    void Start(Clock::time_point now);
    // The status to end with, when the run is over.
    std::optional<int> Handle(const CCaptureLoop::Event& event);
    std::optional<int> CheckEnd(Clock::time_point now);
    void AskOnSchedule(Clock::time_point now);
    void ReportLinkChanges();
    void ShowProgress(Clock::time_point now);
    // Where the next wait ends: the next step of the schedule, or soon enough to see a stop.
    Clock::time_point NextWake(Clock::time_point now) const;
    int End(int nStatus);
    // The film's end: the status to end with, EXIT_FILE_ERROR when the film could not be ended
    // whole.
    int EndRecording(int nStatus);
    bool Done() const;

    const CaptureOptions& m_options;
    CCaptureController& m_controller;
    CCaptureLoop& m_loop;
    CCaptureReport& m_report;
    CRecordingSink* m_pRecording;
    std::string m_strPort;  // the entry as the port list shows it, as the events name it

    Clock::time_point m_start;
    std::int64_t m_nSaved = 0;
    // Since when a request has been waiting for its image; nothing while none waits.
    std::optional<Clock::time_point> m_waitingSince;
    std::int64_t m_nNextStep = 0;  // time-lapse: the step whose request goes out next
    LinkStatus m_lastStatus;
};
