#include "tools/camsim/PtyCamera.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "capture/CameraProtocol.h"
#include "serial/linux/TerminalRate.h"
#include "tools/camsim/StopSignal.h"

namespace {

using Clock = std::chrono::steady_clock;

// While no one has the terminal open the master reports a hang-up at once; looking again ten
// times a second notices the next open without spinning.
constexpr auto ABSENT_RETRY = std::chrono::milliseconds(100);
// After the last image: how long to wait for the viewer to read it before closing the master
// throws the rest away, and how often to look.
constexpr auto TAKE_TIMEOUT = std::chrono::seconds(5);
constexpr auto TAKE_POLL = std::chrono::milliseconds(20);
constexpr int TAKE_EMPTY_LOOKS = 3;
constexpr std::size_t READ_CHUNK = 256;

[[noreturn]] void ThrowErrno(const char* szWhat) {
    throw std::system_error(errno, std::generic_category(), szWhat);
}

timespec ToTimespec(std::chrono::nanoseconds duration) {
    const auto nNanos = std::max<std::int64_t>(0, duration.count());
    return timespec{static_cast<time_t>(nNanos / 1000000000),
                    static_cast<long>(nNanos % 1000000000)};
}

// Whether the viewer has bytes still to read. The terminal is held open only for the look, so
// that the viewer's close still shows as a hang-up on the master.
bool HasUnreadInput(const std::string& strSlavePath) {
    const int fd = open(strSlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        ThrowErrno("open terminal to watch it drain");
    }
    int nUnread = 0;
    const int nResult = ioctl(fd, FIONREAD, &nUnread);
    const int nError = errno;
    close(fd);
    if (nResult != 0) {
        throw std::system_error(nError, std::generic_category(), "FIONREAD on terminal");
    }
    return nUnread > 0;
}

}  // namespace

CPtyCamera::CPtyCamera() {
    m_pty.CloseSlave();
}

EServeEnd CPtyCamera::Serve(CImageSource& source, CNoiseSource& noise, CLineFaults& faults,
                            const CLinePacer& pacer, const ServeSettings& settings,
                            std::ostream* pLog) {
    const auto Done = [&] { return settings.nCount > 0 && m_nImagesSent >= settings.nCount; };
    while (!CStopSignal::Requested() && !Done()) {
        m_hangUpAt.reset();
        if (settings.hangUpAfter && m_firstRequest) {
            m_hangUpAt = *m_firstRequest + *settings.hangUpAfter;
            if (Clock::now() >= *m_hangUpAt) {
                return EServeEnd::HangUp;
            }
        }
        // A flood waits only for someone to send to, never for a request.
        const bool bWanted = settings.bFlood ? m_bViewerPresent : m_nPending > 0;
        if (!m_transmission && bWanted && (settings.bFlood || AnswerDue(settings))) {
            StartImage(source, noise, faults, settings.nNoise);
        }
        const short nEvents = WaitForPort(pacer);
        if (nEvents & (POLLHUP | POLLERR)) {
            OnViewerGone(pLog);
            CStopSignal::Sleep(ABSENT_RETRY);
            continue;
        }
        if (!m_bViewerPresent && pLog) {
            *pLog << "viewer opened the port" << std::endl;
        }
        m_bViewerPresent = true;
        if (nEvents & POLLIN) {
            ReadRequests(faults, !settings.bFlood, settings.bNoAnswer, pLog);
        }
        if (m_transmission && (nEvents & POLLOUT)) {
            SendDue(pacer, pLog);
        }
        if (m_transmission && m_transmission->nSent == m_transmission->bytes.size()) {
            FinishImage(pLog);
        }
    }
    if (Done() && m_bViewerPresent) {
        WaitUntilTaken();
    }
    return Done() ? EServeEnd::Done : EServeEnd::Stopped;
}

bool CPtyCamera::AnswerDue(const ServeSettings& settings) {
    const auto now = Clock::now();
    if (!m_answerAt) {
        std::chrono::milliseconds delay = settings.latency;
        if (settings.jitter.count() > 0) {
            std::uniform_int_distribution<std::int64_t> spread(0, settings.jitter.count());
            delay += std::chrono::milliseconds(spread(m_jitter));
        }
        m_answerAt = now + delay;
    }
    if (now < *m_answerAt) {
        return false;
    }
    m_answerAt.reset();
    return true;
}

void CPtyCamera::StartImage(CImageSource& source, CNoiseSource& noise, CLineFaults& faults,
                            std::int32_t nNoise) {
    SourceImage image = source.Next();
    Transmission transmission;
    transmission.nImageBytes = image.data.size();
    transmission.bEndMarkerCut = faults.CutEndMarker(image.data, m_nImagesSent + 1);
    transmission.bytes = noise.Make(nNoise);
    transmission.nNoiseBytes = transmission.bytes.size();
    transmission.bytes.insert(transmission.bytes.end(), image.data.begin(), image.data.end());
    transmission.nDropped = faults.DropBytes(transmission.bytes);
    transmission.strLabel = std::move(image.strLabel);
    transmission.start = Clock::now();
    m_transmission = std::move(transmission);
    m_nPending = std::max<std::int64_t>(0, m_nPending - 1);
}

std::size_t CPtyCamera::BytesDue(const CLinePacer& pacer) const {
    return static_cast<std::size_t>(
        pacer.BytesReleased(Clock::now() - m_transmission->start,
                            static_cast<std::int64_t>(m_transmission->bytes.size())));
}

// Returns the events on the master, or 0 when the wait ended for a timeout or a signal.
short CPtyCamera::WaitForPort(const CLinePacer& pacer) {
    pollfd port{m_pty.Master(), POLLIN, 0};
    timespec timeout{};
    const timespec* pTimeout = nullptr;  // wait for an event however long it takes
    if (!m_bViewerPresent) {
        pTimeout = &timeout;  // only look: the hang-up, if any, shows at once
    } else if (m_transmission && BytesDue(pacer) > m_transmission->nSent) {
        port.events |= POLLOUT;
    } else if (!m_transmission && m_answerAt) {
        timeout = ToTimespec(*m_answerAt - Clock::now());  // the answer's capture is done then
        pTimeout = &timeout;
    } else if (m_transmission) {
        const std::int64_t nNext = std::min<std::int64_t>(
            static_cast<std::int64_t>(m_transmission->bytes.size()),
            static_cast<std::int64_t>(m_transmission->nSent) + pacer.ChunkBytes());
        timeout = ToTimespec(pacer.TimeFor(nNext) - (Clock::now() - m_transmission->start));
        pTimeout = &timeout;
    }
    // The hang-up comes on time, whatever the line is doing.
    if (m_hangUpAt) {
        const timespec untilHangUp = ToTimespec(*m_hangUpAt - Clock::now());
        const auto Nanos = [](const timespec& t) {
            return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        if (pTimeout == nullptr || Nanos(untilHangUp) < Nanos(*pTimeout)) {
            timeout = untilHangUp;
            pTimeout = &timeout;
        }
    }
    const int nReady = ppoll(&port, 1, pTimeout, CStopSignal::WaitMask());
    if (nReady < 0 && errno != EINTR) {
        ThrowErrno("ppoll on terminal");
    }
    return nReady > 0 ? port.revents : 0;
}

// bCount false reads the requests only to keep the terminal's queue from filling; bNoAnswer
// counts them and answers none.
void CPtyCamera::ReadRequests(const CLineFaults& faults, bool bCount, bool bNoAnswer,
                              std::ostream* pLog) {
    std::array<std::uint8_t, READ_CHUNK> buffer{};
    const ssize_t nRead = read(m_pty.Master(), buffer.data(), buffer.size());
    if (nRead < 0 && errno == EIO) {
        OnViewerGone(pLog);
        return;
    }
    if (nRead < 0 && errno != EAGAIN && errno != EINTR) {
        ThrowErrno("read from terminal");
    }
    for (ssize_t i = 0; bCount && i < nRead; ++i) {
        if (buffer[static_cast<std::size_t>(i)] != CMD_CAPTURE) {
            continue;
        }
        ++m_nRequests;
        if (!m_firstRequest) {
            m_firstRequest = Clock::now();
        }
        // The viewer has set its line up before it asks: what the terminal runs at is its rate.
        if (!m_bRateLogged && pLog) {
            const std::optional<std::uint32_t> nRate = TerminalRate::Read(m_pty.Master());
            *pLog << "viewer asks at " << (nRate ? std::to_string(*nRate) : "an unknown rate")
                  << " baud" << std::endl;
            m_bRateLogged = true;
        }
        if (bNoAnswer) {
            if (pLog) {
                *pLog << "request " << m_nRequests << " not answered (--no-answer)" << std::endl;
            }
        } else if (!faults.IgnoresRequest(m_nRequests)) {
            ++m_nPending;
        } else if (pLog) {
            *pLog << "request " << m_nRequests << " ignored" << std::endl;
        }
    }
}

void CPtyCamera::SendDue(const CLinePacer& pacer, std::ostream* pLog) {
    const std::size_t nDue = BytesDue(pacer);
    if (nDue <= m_transmission->nSent) {
        return;
    }
    const ssize_t nWritten =
        write(m_pty.Master(), m_transmission->bytes.data() + m_transmission->nSent,
              nDue - m_transmission->nSent);
    if (nWritten < 0 && errno == EIO) {
        OnViewerGone(pLog);
        return;
    }
    if (nWritten < 0 && errno != EAGAIN && errno != EINTR) {
        ThrowErrno("write to terminal");
    }
    m_transmission->nSent += static_cast<std::size_t>(std::max<ssize_t>(0, nWritten));
}

void CPtyCamera::FinishImage(std::ostream* pLog) {
    ++m_nImagesSent;
    if (pLog) {
        *pLog << "image " << m_nImagesSent << ": " << m_transmission->nImageBytes << " bytes";
        if (m_transmission->nNoiseBytes > 0) {
            *pLog << " after " << m_transmission->nNoiseBytes << " noise bytes";
        }
        *pLog << ", " << m_transmission->strLabel;
        if (m_transmission->bEndMarkerCut) {
            *pLog << "; end marker cut";
        }
        if (m_transmission->nDropped > 0) {
            *pLog << "; " << m_transmission->nDropped << " bytes dropped";
        }
        *pLog << std::endl;
    }
    m_transmission.reset();
}

// The requests belonged to the viewer that left; the next one starts with a quiet line.
void CPtyCamera::OnViewerGone(std::ostream* pLog) {
    m_bRateLogged = false;
    if (pLog && m_bViewerPresent) {
        *pLog << "viewer closed the port";
        if (m_transmission) {
            *pLog << "; image abandoned after " << m_transmission->nSent << " of "
                  << m_transmission->bytes.size() << " bytes";
        }
        *pLog << "; waiting for the next open" << std::endl;
    }
    m_transmission.reset();
    m_answerAt.reset();
    m_nPending = 0;
    m_bViewerPresent = false;
}

// Closing the master discards whatever the viewer has not read yet, so the last image must
// first be taken. Ends early when the viewer closes or a stop signal arrives.
void CPtyCamera::WaitUntilTaken() {
    const auto deadline = Clock::now() + TAKE_TIMEOUT;
    int nEmptyLooks = 0;
    while (nEmptyLooks < TAKE_EMPTY_LOOKS && Clock::now() < deadline && !CStopSignal::Requested()) {
        pollfd port{m_pty.Master(), 0, 0};
        if (poll(&port, 1, 0) > 0 && (port.revents & POLLHUP)) {
            return;
        }
        // Data can sit briefly between the master and the terminal's input queue, so one empty
        // look is not enough.
        nEmptyLooks = HasUnreadInput(m_pty.SlavePath()) ? 0 : nEmptyLooks + 1;
        CStopSignal::Sleep(TAKE_POLL);
    }
}
