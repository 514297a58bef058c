// Whether a failed write on Windows means the link is gone. Drivers have no common word for it:
// after an unplug many fail the write with ERROR_ACCESS_DENIED or ERROR_BAD_COMMAND, so the
// driver is asked (ClearCommError) rather than the code read against a list.
#pragma once

#include <windows.h>

namespace WriteLoss {

// nError: the failed write's code. bAnswers: ClearCommError worked right after it.
// bTimeoutAgain: nError is ERROR_SEM_TIMEOUT and the write before it failed so too, with nothing
// received in between. A device that no longer answers ClearCommError is gone, whatever the
// write said. One that answers is gone when its driver says so (ERROR_GEN_FAILURE,
// ERROR_DEVICE_NOT_CONNECTED: what Bluetooth ports say once their link dropped, while the port
// itself stays), or when its writes time out again and again on a line gone quiet: one timeout
// alone is a camera that is busy (Windows' CDC driver reports a slow write so).
bool IsLoss(DWORD nError, bool bAnswers, bool bTimeoutAgain);

}  // namespace WriteLoss
