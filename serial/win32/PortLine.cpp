// The serial device on Windows: a COM handle opened for overlapped I/O and one reader thread
// blocked in WaitForMultipleObjects on the device's receive event and a stop event.
#include "serial/PortLine.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/win32/Utf16.h"
#include "serial/NotifyTarget.h"
#include "serial/ReceiveQueue.h"
#include "serial/win32/CommState.h"
#include "serial/win32/EventHandle.h"
#include "serial/win32/LineSettings.h"
#include "serial/win32/OpenFailure.h"
#include "serial/win32/ReaderError.h"
#include "serial/win32/WriteLoss.h"

namespace {

constexpr auto WRITE_LIMIT_MS = static_cast<DWORD>(CPortLine::WRITE_LIMIT.count());
constexpr DWORD READ_CHUNK = 64 * 1024;
// Where the reader waits in the read itself: the read returns this long after the last byte
// came, or when this much came, so a steady stream still reaches the window in small steps. The
// gap is the shortest the timeouts can say: an image's last byte waits for it before it can be
// announced (5 ms cost about 4 ms of every image under Wine, measured).
constexpr DWORD WAITING_READ_GAP_MS = 1;
constexpr DWORD WAITING_READ_CHUNK = 4096;
// After a wait the driver ended on its own, or a read that came back empty, the reader pauses
// this long before it waits again: a driver that does so at once for good cannot make it spin.
constexpr DWORD RETRY_PAUSE_MS = 10;
// How long a cancelled operation may take to end. Some USB-serial drivers ignore cancellation
// when their adapter is pulled; past this the operation is left to the system, so that neither
// Close nor a write can hang the window.
constexpr DWORD CANCEL_LIMIT_MS = 500;
// The driver's receive buffer asked for: a whole picture at 921,600 baud, so a window held up
// for a few seconds costs no overrun. Drivers take it as advice.
constexpr DWORD DRIVER_IN_QUEUE = 512 * 1024;
constexpr DWORD DRIVER_OUT_QUEUE = 4096;
// The errors ClearCommError reports that mean received bytes were lost or changed.
constexpr DWORD DAMAGE_ERRORS = CE_OVERRUN | CE_RXOVER | CE_FRAME | CE_RXPARITY | CE_BREAK;

// Everything an overlapped operation writes into until it has ended: the driver owns it meanwhile.
// When an operation does not end after its cancellation, the block is left behind on purpose
// (see CPortLine::System::CloseDevice), never freed under a driver that may still write to it.
struct IoBlock {
    CEventHandle waitEvent;   // reader only
    CEventHandle readEvent;   // reader only
    CEventHandle writeEvent;  // window thread only
    OVERLAPPED waitOverlapped{};
    OVERLAPPED readOverlapped{};
    OVERLAPPED writeOverlapped{};
    DWORD nWaitMask = 0;
    std::vector<std::uint8_t> readBuffer = std::vector<std::uint8_t>(READ_CHUNK);
};

// Cancels the operation and waits at most CANCEL_LIMIT_MS for it to end: false when it is still
// running then.
bool CancelAndEnd(HANDLE hDevice, OVERLAPPED* pOverlapped, DWORD* pTransferred) {
    ::CancelIoEx(hDevice, pOverlapped);
    if (::GetOverlappedResultEx(hDevice, pOverlapped, pTransferred, CANCEL_LIMIT_MS, FALSE)) {
        return true;
    }
    return ::GetLastError() != WAIT_TIMEOUT;
}

// "\\.\COM5" reads as "COM5" to the user.
std::string PortName(const std::string& strDevice) {
    const std::string strPrefix = "\\\\.\\";
    return strDevice.rfind(strPrefix, 0) == 0 ? strDevice.substr(strPrefix.size()) : strDevice;
}

// A failed call's GetLastError (or nCause when the call gives its cause otherwise), for the user
// in the words OpenFailure finds for it.
Outcome SystemFailure(const std::string& strDevice, DWORD nCause = ::GetLastError()) {
    return Outcome::Failed(OpenFailure::FromError(PortName(strDevice), nCause),
                           static_cast<int>(nCause));
}

}  // namespace

struct CPortLine::System {
    explicit System(CPortLine& l) : line(l), queue(l.m_queue), notify(l.m_notify) {}

    // The line, set up and emptied, without the reader.
    Outcome OpenDevice(const std::string& strDevice, std::uint32_t nRate);
    Outcome StartReader(const std::string& strDevice, std::int32_t nPort);
    void CloseDevice();
    // CPortLine::WriteOnce, but for what it remembers of timeouts.
    Outcome Write(const std::uint8_t* pData, int nCount, int* pWritten);
    void ReaderLoop(std::int32_t nPort);
    // Waits for the next receive event; false when the device refused the wait (*pAtOnce: it
    // did so without starting it), or on stop.
    bool WaitReceive(bool* pAtOnce);
    // After a call on the device failed with GetLastError's nError: true when the reader is to
    // go on (the wait is tried again after a pause), false when it is to stop, with the failure
    // to report set.
    bool RideOut(DWORD nError);
    // Pauses before a retry; false on stop.
    bool PauseBeforeRetry() const {
        return ::WaitForSingleObject(stopEvent.Get(), RETRY_PAUSE_MS) == WAIT_TIMEOUT;
    }
    // Waits in a read for the first byte to come and appends what came; false when the device
    // has gone away, or on stop.
    bool ReadWaiting(bool* pGotBytes);
    // Reads what the device reports queued, a chunk at a time; false when the device has gone
    // away. Stops early when asked to stop.
    bool ReadQueued(bool* pGotBytes);
    // One overlapped read into the buffer, appended to the queue; false on a failure or stop.
    bool ReadChunk(DWORD nWant, DWORD* pRead);
    // Completes an overlapped operation begun on the reader thread, or cancels it when the stop
    // event comes first; false on a failure, a cancellation or stop.
    bool FinishReaderIo(OVERLAPPED* pOverlapped, DWORD* pTransferred);
    void WaitForStop() const { ::WaitForSingleObject(stopEvent.Get(), INFINITE); }

    // Milliseconds a wait of the reader may last before held-back bytes are due (INFINITE when
    // none are held back). It asks the notification target: through Pass alone.
    DWORD WaitLimit() const;
    // ClearCommError, whose report of line errors is kept for the next bytes appended: every
    // call clears the driver's errors, the writer's too, so none may drop them. Any thread.
    bool ClearErrors(COMSTAT* pStatus);

    std::string strWaitFailure;    // reader only, empty until the reader stopped on a failure
    DWORD nWaitError = 0;          // reader only: the system's code of strWaitFailure
    std::int32_t nReaderPort = 0;  // reader only: the number its announcements carry
    // Line errors (DAMAGE_ERRORS) reported and not yet marked on received bytes.
    std::atomic<DWORD> nLineErrors{0};
    // Reads that brought bytes since the open: a write timeout after some came is a busy
    // camera, not a lost one.
    std::atomic<std::uint64_t> nReadsWithBytes{0};
    // Window thread only: the last write failed with ERROR_SEM_TIMEOUT when nReadsWithBytes was
    // this; nothing after a write that worked or failed otherwise.
    std::optional<std::uint64_t> timeoutAt;

    // The reader reaches the queue and the notification target only through Pass, never while
    // it calls the driver: a closing given up cuts it off from both at once (CutOff), as they
    // belong to the port's next opening, or to nobody, by the time a parked reader wakes.
    template <typename F>
    void Pass(F&& tell) {
        const std::lock_guard<std::mutex> lock(gate);
        if (!bCutOff) {
            tell();
        }
    }
    void CutOff() {
        const std::lock_guard<std::mutex> lock(gate);
        bCutOff = true;
    }
    std::mutex gate;
    bool bCutOff = false;  // under gate

    CPortLine& line;
    CReceiveQueue& queue;
    CNotifyTarget& notify;

    // Window thread only, except the handle and the events, which the reader uses between a
    // successful Open and the join in Close.
    HANDLE hDevice = INVALID_HANDLE_VALUE;
    std::optional<DCB> savedDcb;
    CEventHandle stopEvent;
    std::unique_ptr<IoBlock> pIo;
    // An operation did not end after its cancellation: its IoBlock must outlive the device.
    std::atomic<bool> bIoStuck{false};
    std::thread reader;
    std::atomic<bool> bStop{false};
};

Outcome CPortLine::System::OpenDevice(const std::string& strDevice, std::uint32_t nRate) {
    line.m_strLineNote.clear();
    const std::wstring strPath = ToUtf16(strDevice);
    hDevice = ::CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (hDevice == INVALID_HANDLE_VALUE) {
        return SystemFailure(strDevice);
    }
    DCB current{};
    current.DCBlength = sizeof(current);
    if (!::GetCommState(hDevice, &current)) {
        return SystemFailure(strDevice);
    }
    savedDcb = current;
    // Only advice to the driver: one that refuses it keeps its own buffer, and works.
    static_cast<void>(::SetupComm(hDevice, DRIVER_IN_QUEUE, DRIVER_OUT_QUEUE));
    CCommState state(hDevice);
    OutcomeOf<std::string> set = LineSettings::Apply(state, PortName(strDevice), current, nRate);
    if (!set) {
        return set.Failure();
    }
    line.m_strLineNote = *set;
    // A read returns at once with what is there: the reader reads only what ClearCommError
    // reports queued (see ReaderLoop for drivers that refuse WaitCommEvent). Writes have no
    // timeout at the driver: Windows' CDC driver fails a timed-out write with
    // ERROR_SEM_TIMEOUT, the code of a dropped Bluetooth link, so a camera that pauses would
    // look lost. WriteOnce bounds its wait itself and cancels what has not left.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(hDevice, &timeouts) ||
        !::PurgeComm(hDevice, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR) ||
        !::SetCommMask(hDevice, EV_RXCHAR)) {
        return SystemFailure(strDevice);
    }
    return Outcome::Ok();
}

Outcome CPortLine::System::StartReader(const std::string& strDevice, std::int32_t nPort) {
    pIo = std::make_unique<IoBlock>();
    if (!stopEvent.Create() || !pIo->waitEvent.Create() || !pIo->readEvent.Create() ||
        !pIo->writeEvent.Create()) {
        return SystemFailure(strDevice);
    }
    bStop.store(false);
    strWaitFailure.clear();
    nWaitError = 0;
    nReadsWithBytes.store(0);
    timeoutAt.reset();
    try {
        reader = std::thread(&System::ReaderLoop, this, nPort);
    } catch (const std::system_error&) {
        return SystemFailure(strDevice, ERROR_NOT_ENOUGH_MEMORY);
    }
    return Outcome::Ok();
}

// Undoes whatever OpenDevice got done. Failures here cannot be acted on (a device that has gone
// away refuses PurgeComm and SetCommState); the handle is closed in every case.
void CPortLine::System::CloseDevice() {
    if (reader.joinable()) {
        bStop.store(true);
        // The stop event first: a driver that hangs SetCommMask must not keep the reader from
        // hearing it.
        ::SetEvent(stopEvent.Get());
        // Ends a pending WaitCommEvent at once, as documented, even where cancelling would not.
        ::SetCommMask(hDevice, 0);
        reader.join();
    }
    if (hDevice != INVALID_HANDLE_VALUE) {
        ::CancelIoEx(hDevice, nullptr);
        ::PurgeComm(hDevice, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
        if (savedDcb) {
            LineSettings::Restore(hDevice, *savedDcb);
        }
        ::CloseHandle(hDevice);
        hDevice = INVALID_HANDLE_VALUE;
    }
    savedDcb.reset();
    stopEvent.Destroy();
    if (bIoStuck.exchange(false)) {
        // A driver that ignored the cancellation may still complete into the block: it is left
        // to the process, a few kilobytes per such driver failure.
        static_cast<void>(pIo.release());
    }
    pIo.reset();
}

bool CPortLine::System::ClearErrors(COMSTAT* pStatus) {
    DWORD nErrors = 0;
    if (!::ClearCommError(hDevice, &nErrors, pStatus)) {
        return false;
    }
    nLineErrors.fetch_or(nErrors & DAMAGE_ERRORS);
    return true;
}

DWORD CPortLine::System::WaitLimit() const {
    const std::optional<std::chrono::milliseconds> limit = notify.WaitLimit();
    return limit ? static_cast<DWORD>(limit->count()) : INFINITE;
}

// While the operation is pending, held-back bytes are announced when they are due. The limit is
// the notification target's, so it is asked through the gate too: a reader cut off waits on,
// unlimited, for its stop.
bool CPortLine::System::FinishReaderIo(OVERLAPPED* pOverlapped, DWORD* pTransferred) {
    const std::array<HANDLE, 2> handles = {stopEvent.Get(), pOverlapped->hEvent};
    const auto Limit = [this] {
        DWORD nLimit = INFINITE;
        Pass([&] { nLimit = WaitLimit(); });
        return nLimit;
    };
    DWORD nWait = WAIT_TIMEOUT;
    while ((nWait = ::WaitForMultipleObjects(2, handles.data(), FALSE, Limit())) == WAIT_TIMEOUT) {
        Pass([this] { notify.Flush(nReaderPort); });
    }
    if (nWait == WAIT_FAILED) {
        // Waiting itself failed: the window must hear of it, or the port would look open and
        // receive nothing.
        nWaitError = ::GetLastError();
        strWaitFailure = "WaitForMultipleObjects: " + SystemMessage(nWaitError);
    }
    if (nWait != WAIT_OBJECT_0 + 1) {
        // Stop, or a failed wait: the operation must end before its block is used again or
        // freed; one that does not end in time keeps its block (CloseDevice).
        if (!CancelAndEnd(hDevice, pOverlapped, pTransferred)) {
            bIoStuck.store(true);  // the reader starts nothing more on the block
        }
        return false;
    }
    // Waiting lets a driver that signals the event before it writes the result finish that.
    return ::GetOverlappedResult(hDevice, pOverlapped, pTransferred, TRUE) != FALSE;
}

bool CPortLine::System::WaitReceive(bool* pAtOnce) {
    OVERLAPPED& waitOverlapped = pIo->waitOverlapped;
    waitOverlapped = OVERLAPPED{};
    waitOverlapped.hEvent = pIo->waitEvent.Get();
    ::ResetEvent(waitOverlapped.hEvent);
    *pAtOnce = false;
    if (::WaitCommEvent(hDevice, &pIo->nWaitMask, &waitOverlapped)) {
        return true;
    }
    if (::GetLastError() != ERROR_IO_PENDING) {
        *pAtOnce = true;
        return false;
    }
    DWORD nIgnored = 0;
    return FinishReaderIo(&waitOverlapped, &nIgnored);
}

bool CPortLine::System::ReadChunk(DWORD nWant, DWORD* pRead) {
    OVERLAPPED& overlapped = pIo->readOverlapped;
    overlapped = OVERLAPPED{};
    overlapped.hEvent = pIo->readEvent.Get();
    ::ResetEvent(overlapped.hEvent);
    *pRead = 0;
    std::uint8_t* pBuffer = pIo->readBuffer.data();
    if (!::ReadFile(hDevice, pBuffer, nWant, pRead, &overlapped)) {
        if (::GetLastError() != ERROR_IO_PENDING || !FinishReaderIo(&overlapped, pRead)) {
            return false;
        }
    }
    if (*pRead > 0) {
        // An error the driver reports by now concerns these bytes or the next ones: the queue
        // marks both. A driver that no longer answers is found out by the next wait.
        COMSTAT status{};
        static_cast<void>(ClearErrors(&status));
        const bool bDamaged = nLineErrors.exchange(0) != 0;
        nReadsWithBytes.fetch_add(1);
        Pass([&] {
            queue.Append(pBuffer, *pRead, bDamaged);
            notify.Received(nReaderPort, pBuffer, *pRead);
        });
    }
    return true;
}

bool CPortLine::System::ReadWaiting(bool* pGotBytes) {
    DWORD nRead = 0;
    if (!ReadChunk(WAITING_READ_CHUNK, &nRead)) {
        return false;
    }
    *pGotBytes = nRead > 0;
    if (nRead > 0) {
        return true;
    }
    // The read has no total time limit, yet some drivers end it empty on a working device;
    // the device is gone when it no longer answers ClearCommError either.
    COMSTAT status{};
    return ClearErrors(&status) && PauseBeforeRetry();
}

bool CPortLine::System::ReadQueued(bool* pGotBytes) {
    COMSTAT status{};
    if (!ClearErrors(&status)) {
        return false;
    }
    DWORD nLeft = status.cbInQue;
    while (nLeft > 0 && !bStop.load()) {
        DWORD nRead = 0;
        if (!ReadChunk(nLeft > READ_CHUNK ? READ_CHUNK : nLeft, &nRead)) {
            return false;
        }
        if (nRead == 0) {
            break;
        }
        *pGotBytes = true;
        nLeft = nRead >= nLeft ? 0 : nLeft - nRead;
    }
    return true;
}

// Runs from a successful Open until Close. Normally WaitCommEvent tells when bytes came. A
// driver that cannot report line events refuses the first wait at once although the device is
// fine (Wine on a pseudo-terminal, where the modem status is missing); ClearCommError still works
// there, and the reader then waits in the read itself for the rest of the open: a read with only
// a gap limit blocks until the first byte comes and returns shortly after the last. A device that
// goes away is reported once, after the bytes read before it; the reader then waits only for the
// stop event, as a vanished device fails every call at once and would make the loop spin.
void CPortLine::System::ReaderLoop(std::int32_t nPortNumber) {
    nReaderPort = nPortNumber;
    bool bCommEvents = true;
    bool bFirstWait = true;
    while (!bStop.load()) {
        bool bGotBytes = false;
        bool bAlive = true;
        bool bAtOnce = false;
        if (bCommEvents && !WaitReceive(&bAtOnce)) {
            if (bFirstWait && bAtOnce && !bStop.load()) {
                COMSTAT status{};
                COMMTIMEOUTS timeouts{};
                timeouts.ReadIntervalTimeout = WAITING_READ_GAP_MS;
                bCommEvents = false;
                bAlive = ClearErrors(&status) && ::SetCommTimeouts(hDevice, &timeouts);
            } else {
                bAlive = false;
            }
        } else if (bCommEvents) {
            bAlive = ReadQueued(&bGotBytes);
        } else {
            bAlive = ReadWaiting(&bGotBytes);
        }
        bFirstWait = false;
        if (!bAlive && (bStop.load() || bIoStuck.load() || !strWaitFailure.empty() ||
                        !RideOut(::GetLastError()))) {
            break;
        }
    }
    Pass([&] {
        notify.Flush(nPortNumber);  // bytes read before the stop are drained after the close
        if (!strWaitFailure.empty()) {
            line.ReportLoss(Outcome::Failed(strWaitFailure, static_cast<int>(nWaitError)),
                            nPortNumber);
        }
    });
    WaitForStop();
}

bool CPortLine::System::RideOut(DWORD nError) {
    if (ClassifyReaderError(nError) == EReaderError::WaitAgain) {
        // The device that still answers ClearCommError is there; one that does not went away
        // (Wine ends the wait alike when the terminal behind a port hangs up).
        COMSTAT status{};
        if (ClearErrors(&status)) {
            return PauseBeforeRetry();
        }
        nError = ::GetLastError();
    }
    nWaitError = nError;
    strWaitFailure = DeviceGoneText(nError);
    return false;
}

CPortLine::CPortLine(CReceiveQueue& queue, CNotifyTarget& notify)
    : m_queue(queue), m_notify(notify), m_pSystem(std::make_unique<System>(*this)) {}

CPortLine::~CPortLine() = default;

std::string CPortLine::Name(const std::string& strDevice) {
    return PortName(strDevice);
}

// The closing still holds the device: the driver refuses every other opening with "access
// denied" until it ends.
Outcome CPortLine::StillGivingUp(const std::string& strDevice) {
    return Outcome::Failed(OpenFailure::StillGivingUp(PortName(strDevice)), ERROR_BUSY);
}

// A line whose write the driver never ended takes no more writes: it is lost whatever else
// holds. Otherwise the driver is asked, and what it says of received bytes stays for the reader.
bool CPortLine::IsLostOnWrite(int nCode) {
    System& sys = *m_pSystem;
    if (sys.bIoStuck.load()) {
        return true;
    }
    COMSTAT status{};
    const bool bAnswers = sys.ClearErrors(&status);
    const auto nError = static_cast<DWORD>(nCode);
    const std::uint64_t nReads = sys.nReadsWithBytes.load();
    const bool bTimeoutAgain = nError == ERROR_SEM_TIMEOUT && sys.timeoutAt == nReads;
    sys.timeoutAt =
        nError == ERROR_SEM_TIMEOUT ? std::optional<std::uint64_t>(nReads) : std::nullopt;
    return WriteLoss::IsLoss(nError, bAnswers, bTimeoutAgain);
}

std::string CPortLine::WriteLoss(const Outcome& written) {
    return DeviceGoneText(static_cast<DWORD>(written.nSystemCode));
}

Outcome CPortLine::Open(const std::string& strDevice, std::uint32_t nRate) {
    Outcome opened = m_pSystem->OpenDevice(strDevice, nRate);
    if (!opened) {
        m_pSystem->CloseDevice();
    }
    return opened;
}

Outcome CPortLine::StartReader(const std::string& strDevice, std::int32_t nPort) {
    m_bLossReported.store(false);
    return m_pSystem->StartReader(strDevice, nPort);
}

// A driver may hold the reader's cancelled wait for minutes: the reader is stopped within the
// closing's bound, and cut off should it outlast it.
void CPortLine::BeginClose() {}

void CPortLine::Close() {
    m_pSystem->CloseDevice();
}

void CPortLine::CutOff() {
    m_pSystem->CutOff();
}

bool CPortLine::IsOpen() const {
    return m_pSystem->hDevice != INVALID_HANDLE_VALUE;
}

// A write whose cancellation does not end it in time keeps its block (CloseDevice); the line
// takes no more writes until it is closed, as its driver has stopped answering, and that is the
// link's loss. A write still going at the limit (a camera that does not read for a while) is
// cancelled, and reports success with fewer bytes: no loss. A failure's line is the failed call
// with the system's words for its cause.
Outcome CPortLine::WriteOnce(const std::uint8_t* pData, int nCount, int* pWritten) {
    Outcome written = m_pSystem->Write(pData, nCount, pWritten);
    if (written) {
        m_pSystem->timeoutAt.reset();
    }
    return written;
}

Outcome CPortLine::System::Write(const std::uint8_t* pData, int nCount, int* pWritten) {
    const auto Failed = [](DWORD nCause) {
        return Outcome::Failed("write: " + SystemMessage(nCause), static_cast<int>(nCause));
    };
    if (bIoStuck.load() || !pIo) {
        return Failed(ERROR_DEVICE_NOT_CONNECTED);
    }
    // A driver left aborting on errors (one that refused the whole line set) holds writes until
    // its errors are cleared; what they say of received bytes stays for the reader.
    DWORD nErrors = 0;
    COMSTAT status{};
    if (::ClearCommError(hDevice, &nErrors, &status) && nErrors != 0) {
        nLineErrors.fetch_or(nErrors & DAMAGE_ERRORS);
        ::PurgeComm(hDevice, PURGE_TXABORT);
    }
    OVERLAPPED& overlapped = pIo->writeOverlapped;
    overlapped = OVERLAPPED{};
    overlapped.hEvent = pIo->writeEvent.Get();
    ::ResetEvent(overlapped.hEvent);
    DWORD nWritten = 0;
    if (::WriteFile(hDevice, pData, static_cast<DWORD>(nCount), &nWritten, &overlapped)) {
        *pWritten = static_cast<int>(nWritten);
        return Outcome::Ok();
    }
    if (::GetLastError() != ERROR_IO_PENDING) {
        return Failed(::GetLastError());
    }
    if (::WaitForSingleObject(overlapped.hEvent, WRITE_LIMIT_MS) == WAIT_OBJECT_0) {
        const BOOL bDone = ::GetOverlappedResult(hDevice, &overlapped, &nWritten, FALSE);
        const DWORD nCause = ::GetLastError();
        *pWritten = static_cast<int>(nWritten);
        return bDone ? Outcome::Ok() : Failed(nCause);
    }
    // Either way the count is what has left.
    if (!CancelAndEnd(hDevice, &overlapped, &nWritten)) {
        bIoStuck.store(true);
        return Failed(ERROR_SEM_TIMEOUT);
    }
    *pWritten = static_cast<int>(nWritten);
    return Outcome::Ok();
}
