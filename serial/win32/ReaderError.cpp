/*
 * Sorts a failed device call by its error code alone; RideOut still probes the device before it
 * retries.
 */
#include "serial/win32/ReaderError.h"

#include "base/win32/Utf16.h"

EReaderError ClassifyReaderError(DWORD nError) {
    return nError == ERROR_OPERATION_ABORTED ? EReaderError::WaitAgain : EReaderError::DeviceGone;
}

// Lost writes get this text too, through CPortLine::WriteLoss.
std::string DeviceGoneText(DWORD nError) {
    return "the device stopped answering (" + SystemMessage(nError) +
           "): the camera was switched off or went out of range, or the adapter was unplugged";
}
