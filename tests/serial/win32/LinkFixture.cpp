/*
 * Readies the joined COM ports for a test and looks at the tested port from outside the code under
 * test. SetUp skips without both port numbers, then renews the link before it opens the peer, so
 * that the peer's handle belongs to the new pair. The line queries open the tested port a second
 * time for one call and close it again.
 */
#include "LinkFixture.h"

#include <optional>

#include "base/win32/Utf16.h"

void CComLinkLine::SetUp() {
    const std::optional<std::int32_t> nPort = LinkPort("MORAVIK_SERIAL_PORT");
    const std::optional<std::int32_t> nPeer = LinkPort("MORAVIK_SERIAL_PEER");
    if (!nPort || !nPeer) {
        GTEST_SKIP() << "needs the COM ports that serial-link.sh joins";
    }
    m_nPort = *nPort;
    // All cases run in one process: each gets a line of its own, as a process of its own would.
    ASSERT_TRUE(RenewLink()) << "serial-link.sh made no new link";
    ASSERT_TRUE(m_peer.Open(*nPeer)) << "COM" << *nPeer << " error " << ::GetLastError();
}

Outcome CComLinkLine::AbsentPortFailure() const {
    return Outcome::Failed(AbsentPort().strText + ": " + SystemMessage(ERROR_FILE_NOT_FOUND),
                           ERROR_FILE_NOT_FOUND);
}

HANDLE CComLinkLine::OpenSecondHandle() const {
    const std::wstring strPath = L"\\\\.\\COM" + std::to_wstring(m_nPort);
    const HANDLE hPort = ::CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    // A function with a result cannot use ASSERT, so after a failed open the callers go on with
    // the invalid handle and add failures of their own.
    EXPECT_NE(hPort, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    return hPort;
}

std::uint32_t CComLinkLine::LineRate() const {
    const HANDLE hPort = OpenSecondHandle();
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    EXPECT_TRUE(::GetCommState(hPort, &dcb)) << "error " << ::GetLastError();
    ::CloseHandle(hPort);
    return dcb.BaudRate;
}

std::size_t CComLinkLine::WaitingOnLine() const {
    const HANDLE hPort = OpenSecondHandle();
    DWORD nErrors = 0;
    COMSTAT status{};
    EXPECT_TRUE(::ClearCommError(hPort, &nErrors, &status)) << "error " << ::GetLastError();
    ::CloseHandle(hPort);
    return status.cbInQue;
}
