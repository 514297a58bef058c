#include "app/cli/CaptureSession.h"

#include <algorithm>
#include <cmath>

#include "app/cli/CaptureReport.h"
#include "app/cli/Console.h"
#include "app/cli/ExitStatus.h"
#include "capture/CaptureController.h"
#include "capture/RecordingSink.h"
#include "ui/LinkStatusText.h"

namespace {
// How soon a stop asked for by Ctrl+C is seen, and a time-lapse step at the latest.
constexpr std::chrono::milliseconds STOP_CHECK{100};
using Seconds = std::chrono::duration<double>;

CCaptureSession::Clock::duration FromSeconds(double dSeconds) {
    return std::chrono::duration_cast<CCaptureSession::Clock::duration>(Seconds(dSeconds));
}
}  // namespace

CCaptureSession::CCaptureSession(const CaptureOptions& options, CCaptureController& controller,
                                 CCaptureLoop& loop, CCaptureReport& report,
                                 CRecordingSink* pRecording)
    : m_options(options),
      m_controller(controller),
      m_loop(loop),
      m_report(report),
      m_pRecording(pRecording) {}

int CCaptureSession::Run(const SerialPortEntry& port) {
    m_strPort = port.strText;
    if (m_pRecording != nullptr) {
        if (const Outcome started = m_pRecording->StartRecording(); !started) {
            m_report.Error(EXIT_FILE_ERROR, started.strLine);
            return EXIT_FILE_ERROR;
        }
    }
    if (const std::optional<int> nStatus = Open(port)) {
        return EndRecording(*nStatus);
    }
    Start(Clock::now());
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (const std::optional<int> nStatus = CheckEnd(now)) {
            return End(*nStatus);
        }
        AskOnSchedule(now);
        ShowProgress(now);
        const std::optional<CCaptureLoop::Event> event = m_loop.Next(NextWake(now));
        if (!event) {
            continue;
        }
        if (const std::optional<int> nStatus = Handle(*event)) {
            return End(*nStatus);
        }
        ReportLinkChanges();
    }
}

// Opening runs off this thread, as a Bluetooth link takes seconds to come up, so Ctrl+C is
// seen meanwhile.
std::optional<int> CCaptureSession::Open(const SerialPortEntry& port) {
    m_controller.BeginOpen(port);
    for (;;) {
        if (Console::StopRequested()) {
            // A film begun before the port opened is the run's end's to close.
            static_cast<void>(m_controller.Close());
            m_report.Error(EXIT_STOPPED, "stopped while " + m_strPort + " was opening");
            return EXIT_STOPPED;
        }
        const std::optional<CCaptureLoop::Event> event = m_loop.Next(Clock::now() + STOP_CHECK);
        if (!event || event->event != CCaptureLoop::EEvent::PortOpened) {
            continue;
        }
        const OpenStep step = m_controller.OnPortOpened();
        switch (step.step) {
            case EOpenStep::Opened:
                if (const std::string strNote = m_controller.GetLinkStatus().strLineNote;
                    !strNote.empty()) {
                    m_report.Note(strNote);
                }
                return std::nullopt;
            case EOpenStep::Failed:
                m_report.Error(EXIT_NOT_OPENED, m_strPort + " did not open: " + step.why.strLine);
                return EXIT_NOT_OPENED;
            case EOpenStep::Waiting:
                break;
        }
    }
}

void CCaptureSession::Start(Clock::time_point now) {
    m_start = now;
    m_waitingSince = now;
    m_lastStatus = m_controller.GetLinkStatus();
    if (m_options.dInterval > 0) {
        m_controller.RequestSnapshot();
        m_nNextStep = 1;
        return;
    }
    // Nothing is recorded or held yet, so turning video on has nothing to fail.
    static_cast<void>(m_controller.SetVideo(true));
}

bool CCaptureSession::Done() const {
    return m_options.nCount > 0 && m_nSaved >= m_options.nCount;
}

// Video asks for the next image once every sink has had this one, unless the count is reached.
SinkReply CCaptureSession::Take(CompletedPicture& picture) {
    const Clock::time_point now = Clock::now();
    ++m_nSaved;
    const auto nBytes = static_cast<std::int32_t>(picture.pBytes->size());
    if (picture.saved) {
        m_report.Saved(picture.saved->nNumber, picture.saved->strPath, nBytes, picture.wallClock,
                       Seconds(now - m_start).count());
    } else {
        m_report.Picture(nBytes, picture.wallClock, Seconds(now - m_start).count());
    }
    m_waitingSince.reset();
    if (Done()) {
        return {Outcome::Ok(), EVideoAsk::Stop};
    }
    if (m_options.dInterval <= 0) {
        m_waitingSince = now;
    }
    return {};
}

// A step passes while the last request is still being answered; steps missed meanwhile are
// passed over, so the pace stays that of the start. A request the camera let go unanswered
// for the stall interval was lost on the way, and is asked again; a lost link is opened again
// first.
void CCaptureSession::AskOnSchedule(Clock::time_point now) {
    if (m_options.dInterval <= 0 || Done() ||
        now < m_start + FromSeconds(m_options.dInterval * static_cast<double>(m_nNextStep))) {
        return;
    }
    m_nNextStep = static_cast<std::int64_t>(
                      std::floor(Seconds(now - m_start).count() / m_options.dInterval)) +
                  1;
    const LinkStatus status = m_controller.GetLinkStatus();
    if (status.state != ELinkState::Open || (m_waitingSince && !status.bCameraSilent)) {
        return;
    }
    m_controller.RequestSnapshot();
    if (!m_waitingSince) {
        m_waitingSince = now;
    }
}

// A failure that closed the port is the link's loss; any other is a file's.
std::optional<int> CCaptureSession::Handle(const CCaptureLoop::Event& event) {
    Outcome handled;
    switch (event.event) {
        case CCaptureLoop::EEvent::PortReceive:
            handled = m_controller.OnPortReceive();
            break;
        case CCaptureLoop::EEvent::PortOpened:
            // An attempt to bring the link back that fails schedules the next by itself.
            static_cast<void>(m_controller.OnPortOpened());
            break;
        case CCaptureLoop::EEvent::Timer:
            handled = m_controller.OnTimer(event.timer);
            break;
    }
    if (handled) {
        return std::nullopt;
    }
    if (m_controller.GetLinkState() == ELinkState::Closed) {
        m_report.LinkLost(m_strPort);
        m_report.Error(EXIT_FEWER_IMAGES, m_strPort + " was lost: " + handled.strLine);
        return EXIT_FEWER_IMAGES;
    }
    m_report.Error(EXIT_FILE_ERROR, handled.strLine);
    return EXIT_FILE_ERROR;
}

std::optional<int> CCaptureSession::CheckEnd(Clock::time_point now) {
    if (Console::StopRequested()) {
        m_report.Error(EXIT_STOPPED, "stopped after " + std::to_string(m_nSaved) + " images");
        return EXIT_STOPPED;
    }
    if (Done()) {
        return EXIT_ALL_SAVED;
    }
    if (m_options.dDuration && now - m_start >= FromSeconds(*m_options.dDuration)) {
        if (m_options.nCount == 0) {
            return EXIT_ALL_SAVED;
        }
        m_report.Error(EXIT_FEWER_IMAGES, "the duration ran out after " + std::to_string(m_nSaved) +
                                              " of " + std::to_string(m_options.nCount) +
                                              " images");
        return EXIT_FEWER_IMAGES;
    }
    const double dTimeout =
        m_options.dTimeout > 0 ? m_options.dTimeout : CaptureOptions::DEFAULT_TIMEOUT;
    // Silence counts, not the time to a whole image: a large picture on a slow line takes
    // longer than the timeout while its bytes keep coming.
    std::optional<Clock::time_point> silentSince = m_waitingSince;
    const std::optional<Clock::time_point> lastReceived = m_controller.GetLinkStatus().lastReceived;
    if (silentSince && lastReceived && *lastReceived > *silentSince) {
        silentSince = lastReceived;
    }
    if (silentSince && now - *silentSince >= FromSeconds(dTimeout)) {
        m_report.NoAnswer(m_strPort);
        char szSeconds[32];
        std::snprintf(szSeconds, sizeof(szSeconds), "%g", dTimeout);
        m_report.Error(EXIT_NO_ANSWER,
                       "the camera on " + m_strPort + " sent nothing for " + szSeconds + " s");
        return EXIT_NO_ANSWER;
    }
    return std::nullopt;
}

void CCaptureSession::ReportLinkChanges() {
    const LinkStatus status = m_controller.GetLinkStatus();
    const auto away = [](ELinkState state) {
        return state == ELinkState::Lost || state == ELinkState::Reconnecting;
    };
    if (away(status.state) && !away(m_lastStatus.state)) {
        m_report.LinkLost(m_strPort);
    } else if (status.state == ELinkState::Open && away(m_lastStatus.state)) {
        m_report.Reconnected(m_strPort);
        // The drop took the time-lapse's request or its answer with it; video asks by itself.
        if (m_options.dInterval > 0 && m_waitingSince && !Done()) {
            m_controller.RequestSnapshot();
        }
    }
    if (status.bCameraSilent && !m_lastStatus.bCameraSilent) {
        m_report.NoAnswer(m_strPort);
    }
    m_lastStatus = status;
}

void CCaptureSession::ShowProgress(Clock::time_point now) {
    m_report.Progress(WindowTitle(m_controller.GetLinkStatus()) + " | image " +
                          std::to_string(m_controller.GetImageBytes()) + " B | " +
                          std::to_string(m_nSaved) + " saved",
                      now);
}

CCaptureSession::Clock::time_point CCaptureSession::NextWake(Clock::time_point now) const {
    Clock::time_point wake = now + STOP_CHECK;
    if (m_options.dInterval > 0) {
        wake = std::min(
            wake, m_start + FromSeconds(m_options.dInterval * static_cast<double>(m_nNextStep)));
    }
    return wake;
}

// Everything saved is whole: the store writes no partial file, and the image under way is
// dropped with the port.
int CCaptureSession::End(int nStatus) {
    Outcome ended = m_controller.SetVideo(false);
    if (Outcome closed = m_controller.Close(); ended) {
        ended = std::move(closed);
    }
    if (!ended) {
        m_report.Error(EXIT_FILE_ERROR, ended.strLine);
        nStatus = nStatus == EXIT_ALL_SAVED ? EXIT_FILE_ERROR : nStatus;
    }
    return EndRecording(nStatus);
}

// A film that stopped on a failure has been reported already, with its status.
int CCaptureSession::EndRecording(int nStatus) {
    if (m_pRecording == nullptr || !m_pRecording->IsRecording()) {
        return nStatus;
    }
    if (const Outcome stopped = m_pRecording->StopRecording(); !stopped) {
        m_report.Error(EXIT_FILE_ERROR, stopped.strLine);
        return nStatus == EXIT_ALL_SAVED ? EXIT_FILE_ERROR : nStatus;
    }
    for (const CVideoRecorder::Film& film : m_pRecording->GetFilms()) {
        m_report.Recorded(film.strPath, film.nPictures, film.dSeconds);
    }
    return nStatus;
}
