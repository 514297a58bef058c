#include "app/cli/CaptureSession.h"

#include <algorithm>
#include <cmath>

#include "app/cli/CaptureReport.h"
#include "app/cli/Console.h"
#include "app/cli/ExitStatus.h"
#include "capture/CaptureController.h"
#include "capture/FileError.h"
#include "capture/PortError.h"
#include "capture/VideoRecorder.h"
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
                                 CVideoRecorder* pRecorder)
    : m_options(options),
      m_controller(controller),
      m_loop(loop),
      m_report(report),
      m_pRecorder(pRecorder) {}

int CCaptureSession::Run(const SerialPortEntry& port) {
    m_strPort = port.strText;
    if (m_pRecorder != nullptr) {
        try {
            m_controller.StartRecording();
        } catch (const CFileError& e) {
            m_report.Error(EXIT_FILE_ERROR, e.what());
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
            m_controller.Close();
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
    m_controller.SetVideo(true);
}

bool CCaptureSession::Done() const {
    return m_options.nCount > 0 && m_nSaved >= m_options.nCount;
}

// Video asks for the next image right after this returns, unless the count is reached.
void CCaptureSession::OnImageSaved(std::int32_t nNumber, const std::string& strPath,
                                   std::int32_t nBytes) {
    const Clock::time_point now = Clock::now();
    ++m_nSaved;
    m_report.Saved(nNumber, strPath, nBytes, std::chrono::system_clock::now(),
                   Seconds(now - m_start).count());
    m_waitingSince.reset();
    if (Done()) {
        m_controller.SetVideo(false);
    } else if (m_options.dInterval <= 0) {
        m_waitingSince = now;
    }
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

std::optional<int> CCaptureSession::Handle(const CCaptureLoop::Event& event) {
    try {
        switch (event.event) {
            case CCaptureLoop::EEvent::PortReceive:
                m_controller.OnPortReceive();
                break;
            case CCaptureLoop::EEvent::PortOpened:
                m_controller.OnPortOpened();
                break;
            case CCaptureLoop::EEvent::Timer:
                m_controller.OnTimer(event.timer);
                break;
        }
    } catch (const CFileError& e) {
        m_report.Error(EXIT_FILE_ERROR, e.what());
        return EXIT_FILE_ERROR;
    } catch (const CPortError& e) {
        m_report.LinkLost(m_strPort);
        m_report.Error(EXIT_FEWER_IMAGES, m_strPort + " was lost: " + e.what());
        return EXIT_FEWER_IMAGES;
    }
    return std::nullopt;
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
    if (m_waitingSince && now - *m_waitingSince >= FromSeconds(dTimeout)) {
        m_report.NoAnswer(m_strPort);
        char szSeconds[32];
        std::snprintf(szSeconds, sizeof(szSeconds), "%g", dTimeout);
        m_report.Error(EXIT_NO_ANSWER,
                       "the camera on " + m_strPort + " sent no image for " + szSeconds + " s");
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
    m_controller.SetVideo(false);
    m_controller.Close();
    return EndRecording(nStatus);
}

// A film that stopped on a failure has been reported already, with its status.
int CCaptureSession::EndRecording(int nStatus) {
    if (m_pRecorder == nullptr || !m_pRecorder->IsRecording()) {
        return nStatus;
    }
    const std::uint64_t nPictures = m_pRecorder->GetPictures();
    const Clock::duration length = m_pRecorder->GetLength(Clock::now()).value_or(Clock::duration{});
    const std::string strPath = m_pRecorder->GetPath();
    try {
        m_controller.StopRecording();
    } catch (const CFileError& e) {
        m_report.Error(EXIT_FILE_ERROR, e.what());
        return nStatus == EXIT_ALL_SAVED ? EXIT_FILE_ERROR : nStatus;
    }
    if (nPictures > 0) {
        m_report.Recorded(strPath, nPictures, Seconds(length).count());
    }
    return nStatus;
}
