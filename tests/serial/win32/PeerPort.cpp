/*
 * Plays the far end of the serial link and asks the script outside to change that link. LinkPort
 * reads a port number from the environment; CutLink and RenewLink each hand over a request as a
 * file and wait for it to vanish. The peer's calls block, and the short read timeout set in Open
 * is what lets Read keep its time limit.
 */
#include "PeerPort.h"

#include <cstdlib>
#include <thread>

#include "base/win32/Utf16.h"

std::optional<std::int32_t> LinkPort(const char* strName) {
    const char* pValue = std::getenv(strName);
    if (pValue == nullptr || *pValue == '\0') {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(std::atoi(pValue));
}

namespace {

// Creates the file the environment variable strName names and waits for serial-link.sh to
// remove it, which it does once the asked change of the link is done.
bool AskLink(const char* strName) {
    const char* pPath = std::getenv(strName);
    if (pPath == nullptr) {
        return false;
    }
    const std::wstring strPath = ToUtf16(pPath);
    // CREATE_NEW fails when the file is already there, so a request not yet answered is not taken
    // for a new one.
    const HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(hFile);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::GetFileAttributesW(strPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

bool CutLink() {
    return AskLink("MORAVIK_SERIAL_VANISH");
}

bool RenewLink() {
    return AskLink("MORAVIK_SERIAL_RENEW");
}

CPeerPort::~CPeerPort() {
    if (m_hPort != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_hPort);
    }
}

bool CPeerPort::Open(std::int32_t nPort) {
    // COM10 and above open only with this prefix; it does for the lower numbers too.
    const std::wstring strPath = ToUtf16("\\\\.\\COM" + std::to_string(nPort));
    m_hPort = ::CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (m_hPort == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A read waits up to 100 ms for its first byte and then returns what is there.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 100;
    return ::SetCommTimeouts(m_hPort, &timeouts) != FALSE;
}

bool CPeerPort::WriteAll(const std::vector<std::uint8_t>& data) {
    std::size_t nDone = 0;
    while (nDone < data.size()) {
        DWORD nWritten = 0;
        if (!::WriteFile(m_hPort, data.data() + nDone, static_cast<DWORD>(data.size() - nDone),
                         &nWritten, nullptr)) {
            return false;
        }
        // WriteFile may take fewer bytes than offered, so the next turn starts after those it
        // took.
        nDone += nWritten;
    }
    return true;
}

// May return more than nCount, as each chunk is kept whole: with nCount 10 and 30 bytes waiting it
// gives 30. The limit is checked between reads, so it can be passed by about 100 ms. A failed read
// returns what came before it.
std::vector<std::uint8_t> CPeerPort::Read(std::size_t nCount, std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> result;
    std::vector<std::uint8_t> buffer(4096);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (result.size() < nCount && std::chrono::steady_clock::now() < deadline) {
        DWORD nRead = 0;
        if (!::ReadFile(m_hPort, buffer.data(), static_cast<DWORD>(buffer.size()), &nRead,
                        nullptr)) {
            break;
        }
        result.insert(result.end(), buffer.begin(), buffer.begin() + nRead);
    }
    return result;
}
