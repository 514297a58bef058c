// The serial device on Linux: a termios device and one reader thread blocked in poll() on the
// device and a wake-up descriptor.
#include "serial/PortLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "serial/LineRate.h"
#include "serial/NotifyTarget.h"
#include "serial/ReceiveQueue.h"
#include "serial/linux/LineErrors.h"
#include "serial/linux/LineSettings.h"
#include "serial/linux/OpenFailure.h"
#include "serial/linux/PortHolder.h"
#include "serial/linux/TerminalRate.h"
#include "serial/linux/UucpLock.h"
#include "serial/linux/WakeEvent.h"
#include "serial/linux/WriteLoss.h"

namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr const char* DEVICE_GONE =
    "the device hung up: the camera was switched off or went out of range, or the adapter was "
    "unplugged";

// The failed call's errno, for the user in the words OpenFailure finds for it.
Outcome SystemFailure(const std::string& strDevice) {
    const int nCause = errno;
    return Outcome::Failed(OpenFailure::FromErrno(strDevice, nCause), nCause);
}

// The rate the device did not take, with why.
Outcome RateRefused(const std::string& strDevice, std::uint32_t nRate, const std::string& strWhy,
                    int nCause) {
    return Outcome::Failed(strDevice + ": " + LineRate::Refused(nRate, strWhy), nCause);
}

// The lock folder of the file system root that holds the device's folder: /var/lock for
// /dev/ttyUSB0, and a test's own for a device under a test's root.
std::string LockFolderFor(const std::string& strDevice) {
    return (std::filesystem::path(strDevice).parent_path().parent_path() / "var/lock").string();
}

}  // namespace

struct CPortLine::System {
    explicit System(CPortLine& l) : line(l), queue(l.m_queue), notify(l.m_notify) {}

    // The line, set up and emptied, without the reader.
    Outcome OpenDevice(const std::string& strDevice, std::uint32_t nRate);
    // Sets the line's settings at nRate and checks that the device runs at it; a rate the
    // device did not take fails saying so.
    Outcome SetLine(const std::string& strDevice, const termios& current, std::uint32_t nRate);
    Outcome StartReader(const std::string& strDevice, std::int32_t nPort);
    // DTR and RTS on, as serial programs open a port: a board on USB CDC sends nothing while DTR
    // is off. A terminal without modem lines (a pseudo-terminal) has none to raise.
    Outcome RaiseModemLines(const std::string& strDevice);
    void CloseDevice();
    // Stops the reader and waits for it, which its wake-up makes prompt: the descriptor stays.
    void StopReader();
    void ReaderLoop(int nFd, std::int32_t nPort);
    // Returns on the stop signal, or at once when even that wait fails: nothing can spin.
    void WaitForStop();
    // One read of what the device holds; false when the device has gone away.
    bool ReadOnce(int nFd, std::size_t* pGot);
    // Milliseconds poll() may wait before held-back bytes are due; -1 when none are held back.
    int PollTimeout() const;

    CPortLine& line;
    CReceiveQueue& queue;
    CNotifyTarget& notify;

    // Window thread only; the reader gets the descriptor and the number as arguments.
    int nFd = -1;
    bool bLocked = false;     // flock held
    bool bExclusive = false;  // TIOCEXCL set
    std::optional<termios> savedSettings;
    CWakeEvent wake;
    std::unique_ptr<CUucpLock> pLock;  // from the check before opening until the device closes
    std::thread reader;
    std::atomic<bool> bStop{false};

    std::vector<std::uint8_t> readBuffer = std::vector<std::uint8_t>(READ_CHUNK);  // reader only
    CLineErrors lineErrors;                                                        // reader only
};

Outcome CPortLine::System::OpenDevice(const std::string& strDevice, std::uint32_t nRate) {
    nFd = ::open(strDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0) {
        return SystemFailure(strDevice);
    }
    // flock refuses every other opener, root included; TIOCEXCL also refuses openers that do
    // not use flock, except root.
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        return SystemFailure(strDevice);
    }
    bLocked = true;
    if (::ioctl(nFd, TIOCEXCL) != 0) {
        return SystemFailure(strDevice);
    }
    bExclusive = true;
    termios current{};
    if (::tcgetattr(nFd, &current) != 0) {
        return SystemFailure(strDevice);
    }
    savedSettings = current;
    if (Outcome set = SetLine(strDevice, current, nRate); !set) {
        return set;
    }
    if (Outcome raised = RaiseModemLines(strDevice); !raised) {
        return raised;
    }
    return ::tcflush(nFd, TCIOFLUSH) == 0 ? Outcome::Ok() : SystemFailure(strDevice);
}

// tcsetattr succeeds when any of the settings was taken, and a driver may run a rate it cannot
// make at another: only reading the rate back tells whether the line really runs at it.
Outcome CPortLine::System::SetLine(const std::string& strDevice, const termios& current,
                                   std::uint32_t nRate) {
    const termios wanted = LineSettings::MakeRaw(current, nRate);
    if (::tcsetattr(nFd, TCSANOW, &wanted) != 0) {
        const int nCause = errno;
        return nCause == EINVAL ? RateRefused(strDevice, nRate, std::strerror(nCause), nCause)
                                : SystemFailure(strDevice);
    }
    if (!LineSettings::SpeedConstant(nRate) && !TerminalRate::SetArbitrary(nFd, nRate)) {
        const int nCause = errno;
        return RateRefused(strDevice, nRate, std::strerror(nCause), nCause);
    }
    const std::optional<std::uint32_t> nActual = TerminalRate::Read(nFd);
    if (!nActual) {
        return SystemFailure(strDevice);
    }
    if (!LineRate::IsNear(nRate, *nActual)) {
        return RateRefused(strDevice, nRate,
                           "it runs at " + std::to_string(*nActual) + " baud instead", EINVAL);
    }
    return Outcome::Ok();
}

Outcome CPortLine::System::RaiseModemLines(const std::string& strDevice) {
    const int nLines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(nFd, TIOCMBIS, &nLines) == 0 || errno == ENOTTY || errno == EINVAL) {
        return Outcome::Ok();
    }
    return SystemFailure(strDevice);
}

Outcome CPortLine::System::StartReader(const std::string& strDevice, std::int32_t nPort) {
    if (!wake.Create()) {
        return SystemFailure(strDevice);
    }
    bStop.store(false);
    try {
        reader = std::thread(&System::ReaderLoop, this, nFd, nPort);
    } catch (const std::system_error& e) {
        const int nCause = e.code().value();
        return Outcome::Failed(OpenFailure::FromErrno(strDevice, nCause), nCause);
    }
    return Outcome::Ok();
}

void CPortLine::System::StopReader() {
    if (reader.joinable()) {
        bStop.store(true);
        // Writing an eventfd that we created cannot fail short of a bug; the reader then still
        // wakes with the next device event, and joining beats leaving it running on freed data.
        wake.Signal();
        reader.join();
    }
}

// Undoes whatever OpenDevice got done, in reverse order. Failures here cannot be acted on
// (the device may have gone away, which makes tcflush and tcsetattr fail with EIO); the
// device is closed in every case.
void CPortLine::System::CloseDevice() {
    StopReader();
    wake.Destroy();
    if (nFd < 0) {
        return;
    }
    if (savedSettings) {
        ::tcflush(nFd, TCIOFLUSH);
        ::tcsetattr(nFd, TCSANOW, &*savedSettings);
        savedSettings.reset();
    }
    // TIOCEXCL stays on the terminal while anyone else holds it open; clear it for them.
    if (bExclusive) {
        ::ioctl(nFd, TIOCNXCL);
        bExclusive = false;
    }
    if (bLocked) {
        ::flock(nFd, LOCK_UN);
        bLocked = false;
    }
    ::close(nFd);
    nFd = -1;
    pLock.reset();
}

// One read per wake-up: poll() wakes again at once while more waits, and in between the reader
// posts and looks at the stop flag, so a device that streams without pause neither keeps the
// window waiting for its first notification nor holds up Close.
bool CPortLine::System::ReadOnce(int nFdDevice, std::size_t* pGot) {
    for (;;) {
        const ssize_t nRead = ::read(nFdDevice, readBuffer.data(), readBuffer.size());
        if (nRead > 0) {
            // The driver counts an error as the byte comes in, before the byte can be read: one
            // counted by now concerns these bytes or the next ones, and the queue marks both.
            queue.Append(readBuffer.data(), static_cast<std::size_t>(nRead),
                         lineErrors.Rose(nFdDevice));
            *pGot = static_cast<std::size_t>(nRead);
            return true;
        }
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead < 0 && errno == EAGAIN) {
            return true;
        }
        return false;  // end of file, EIO after a hang-up, or another device error
    }
}

int CPortLine::System::PollTimeout() const {
    const std::optional<std::chrono::milliseconds> limit = notify.WaitLimit();
    return limit ? static_cast<int>(limit->count()) : -1;
}

// Runs from a successful Open until Close. Every byte is read the moment it arrives; when the
// announcement of bytes is held back (CReceiveAnnouncer), poll() waits no longer than until they
// are due. A device that goes away (a hang-up: the camera's Bluetooth link dropped, or the
// adapter was pulled) is reported once, after the bytes read before it; the reader then only
// waits for its stop, as a hung-up terminal stays readable (POLLHUP) for ever and would make the
// loop spin.
void CPortLine::System::ReaderLoop(int nFdDevice, std::int32_t nPortNumber) {
    lineErrors.Start(nFdDevice);
    while (!bStop.load()) {
        pollfd fds[2] = {{wake.Fd(), POLLIN, 0}, {nFdDevice, POLLIN, 0}};
        const int nReady = ::poll(fds, 2, PollTimeout());
        if (nReady == 0) {
            notify.Flush(nPortNumber);
            continue;
        }
        if (nReady < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Waiting on the device failed: the window must hear of it, or the port would look
            // open and receive nothing. The reader then only waits for its stop.
            queue.Fail(Outcome::Failed("poll: " + std::system_category().message(errno), errno));
            notify.PostFailure(nPortNumber);
            WaitForStop();
            return;
        }
        if (fds[0].revents != 0) {
            wake.Clear();
            continue;
        }
        if (fds[1].revents == 0) {
            continue;
        }
        std::size_t nGot = 0;
        bool bAlive = (fds[1].revents & POLLIN) != 0 ? ReadOnce(nFdDevice, &nGot) : true;
        // A device that hung up may still hold bytes: they are read first, a wake-up at a time,
        // and it counts as gone once a wake-up brings none.
        if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && nGot == 0) {
            bAlive = false;
        }
        if (nGot > 0) {
            notify.Received(nPortNumber, readBuffer.data(), nGot);
        }
        if (!bAlive) {
            notify.Flush(nPortNumber);  // nothing more comes to complete what is held back
            line.ReportLoss(Outcome::Failed(DEVICE_GONE), nPortNumber);
            WaitForStop();
            return;
        }
    }
    notify.Flush(nPortNumber);  // bytes read before the stop are drained after the close
}

void CPortLine::System::WaitForStop() {
    while (!bStop.load()) {
        pollfd fd{wake.Fd(), POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR) {
            return;
        }
        wake.Clear();
    }
}

CPortLine::CPortLine(CReceiveQueue& queue, CNotifyTarget& notify)
    : m_queue(queue), m_notify(notify), m_pSystem(std::make_unique<System>(*this)) {}

CPortLine::~CPortLine() = default;

std::string CPortLine::Name(const std::string& strDevice) {
    return strDevice;
}

Outcome CPortLine::StillGivingUp(const std::string& strDevice) {
    return Outcome::Failed(OpenFailure::StillGivingUp(strDevice), EBUSY);
}

// The code alone tells: a vanished terminal refuses every write alike.
bool CPortLine::IsLostOnWrite(int nCode) {
    return WriteLoss::IsGone(nCode);
}

// The hang-up's own words: to the user it is the same loss, whichever end noticed it.
std::string CPortLine::WriteLoss(const Outcome& written) {
    return std::string(DEVICE_GONE) + " (" + written.strLine + ")";
}

// Another program that has the port, by the lock file or by its descriptors, is named; the
// port is then not opened at all, as it would corrupt images by taking bytes from the line.
Outcome CPortLine::Open(const std::string& strDevice, std::uint32_t nRate) {
    System& sys = *m_pSystem;
    sys.pLock = std::make_unique<CUucpLock>(LockFolderFor(strDevice),
                                            std::filesystem::path(strDevice).filename());
    std::optional<PortHolder> holder = sys.pLock->FindHolder();
    if (!holder) {
        holder = PortHolders::FindProcess(strDevice);
    }
    if (holder) {
        sys.pLock.reset();
        return Outcome::Failed(OpenFailure::InUse(strDevice, *holder), EBUSY);
    }
    Outcome opened = sys.OpenDevice(strDevice, nRate);
    if (!opened) {
        sys.CloseDevice();
        return opened;
    }
    sys.pLock->Acquire();
    return Outcome::Ok();
}

Outcome CPortLine::StartReader(const std::string& strDevice, std::int32_t nPort) {
    m_bLossReported.store(false);
    return m_pSystem->StartReader(strDevice, nPort);
}

// The wake-up stops the reader at once, so the window thread does it itself.
void CPortLine::BeginClose() {
    m_pSystem->StopReader();
}

// The rest (tcsetattr and close on an adapter that is going) may block.
void CPortLine::Close() {
    m_pSystem->CloseDevice();
}

// The reader stopped as the closing began: nothing is left to cut off.
void CPortLine::CutOff() {}

bool CPortLine::IsOpen() const {
    return m_pSystem->nFd >= 0;
}

// The failure's line is the call that failed and the system's words, as the loss reports it.
Outcome CPortLine::WriteOnce(const std::uint8_t* pData, int nCount, int* pWritten) {
    const auto Failed = [](const char* szCall, int nCause) {
        return Outcome::Failed(std::string(szCall) + ": " + std::system_category().message(nCause),
                               nCause);
    };
    const auto deadline = std::chrono::steady_clock::now() + WRITE_LIMIT;
    int& nWritten = *pWritten;
    while (nWritten < nCount) {
        const ssize_t n =
            ::write(m_pSystem->nFd, pData + nWritten, static_cast<std::size_t>(nCount - nWritten));
        if (n > 0) {
            nWritten += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            return Failed("write", errno);
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            return Failed("write", ETIMEDOUT);
        }
        pollfd fd{m_pSystem->nFd, POLLOUT, 0};
        const int nReady = ::poll(&fd, 1, static_cast<int>(remaining.count()));
        if (nReady < 0 && errno != EINTR) {
            return Failed("poll", errno);
        }
        if (nReady > 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return Failed("write", EIO);
        }
    }
    return Outcome::Ok();
}
