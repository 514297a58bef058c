// What the Windows reader makes of a call on the device that failed.
#pragma once

#include <windows.h>

#include <string>

enum class EReaderError {
    WaitAgain,   // the driver ended the wait on a working device: clear its error and wait on
    DeviceGone,  // the device is gone or no longer answers: report it once and stop reading
};

// nError is GetLastError after the failed call, one the reader did not cause by stopping. USB
// drivers end a wait with ERROR_OPERATION_ABORTED on a working device now and then (Windows 11's
// own CDC driver among them): that is worth another wait when ClearCommError still works; every
// other failure of a call that worked since the open means
// the device went away, whatever word its driver has for it (ERROR_ACCESS_DENIED,
// ERROR_BAD_COMMAND, ERROR_GEN_FAILURE, ERROR_DEVICE_NOT_CONNECTED, ...).
EReaderError ClassifyReaderError(DWORD nError);

// The reader's report for the user, with the system's word for nError.
std::string DeviceGoneText(DWORD nError);
