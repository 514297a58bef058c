#include "serial/win32/OpenFailure.h"

#include "base/win32/Utf16.h"

namespace {

// What an outgoing Bluetooth port reports when its connection cannot be set up.
bool IsNoAnswer(DWORD nError) {
    switch (nError) {
        case ERROR_SEM_TIMEOUT:  // 121, the usual one for a camera that is off
        case ERROR_NOT_FOUND:    // 1168, Bluetooth's when the camera is not there
        case ERROR_TIMEOUT:
        case ERROR_CONNECTION_REFUSED:
        case ERROR_HOST_UNREACHABLE:
        case ERROR_NETWORK_UNREACHABLE:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A serial port opens for one program at a time: "access denied" means another has it.
std::string OpenFailure::FromError(const std::string& strName, DWORD nError) {
    if (nError == ERROR_ACCESS_DENIED) {
        return strName +
               ": in use by another program, or by this one's connection still being given up; "
               "close it there, or wait a moment (" +
               SystemMessage(nError) + ")";
    }
    if (IsNoAnswer(nError)) {
        return strName + ": the camera did not answer: is it switched on, paired and in range? (" +
               SystemMessage(nError) + ")";
    }
    return strName + ": " + SystemMessage(nError);
}

// The driver still holds the device for a closing that did not end: only it ending, or the
// adapter being unplugged, frees the port.
std::string OpenFailure::StillGivingUp(const std::string& strName) {
    return strName +
           ": its last connection is still being given up, as its driver has not let go of it; "
           "try again in a moment, or unplug the adapter and plug it in again";
}
