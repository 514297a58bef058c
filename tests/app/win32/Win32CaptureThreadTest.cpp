// The Win32 window keeps the contract of a front end's thread.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/win32/Win32DialogHost.h"
#include "support/CaptureThreadContract.h"
#include "support/DialogHostDriver.h"

// Outside an anonymous namespace: the type names the tests in the test list.
// A timer with its own procedure: the system calls it directly, so the host never sees it.
class CWin32HostDriver : public CDialogHostDriver {
public:
    CWin32HostDriver() : CDialogHostDriver(m_host) {}

protected:
    void StartPolling() override {
        s_pPolled = this;
        ASSERT_NE(SetTimer(m_host.GetWindow(), POLL_TIMER_ID, 5, &CWin32HostDriver::OnPoll), 0u);
    }

private:
    static constexpr UINT_PTR POLL_TIMER_ID = 0x504F;
    static void CALLBACK OnPoll(HWND, UINT, UINT_PTR, DWORD) { s_pPolled->Poll(); }

    static inline CWin32HostDriver* s_pPolled = nullptr;
    CWin32DialogHost m_host;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32DialogHost, CaptureThreadContract, CWin32HostDriver);
