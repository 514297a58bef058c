/*
 * Passes line settings to the Win32 calls and turns their success flag into an error code.
 */
#include "serial/win32/CommState.h"

DWORD CCommState::Set(const DCB& dcb) {
    DCB copy = dcb;  // SetCommState takes it writable
    return ::SetCommState(m_hDevice, &copy) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD CCommState::Get(DCB* pDcb) {
    // GetCommState needs the size set beforehand.
    pDcb->DCBlength = sizeof(*pDcb);
    return ::GetCommState(m_hDevice, pDcb) ? ERROR_SUCCESS : ::GetLastError();
}
