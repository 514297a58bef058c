// A device's line settings (its DCB), as LineSettings reaches them: abstract so that a test can
// play a driver that refuses them, which no port under Wine does.
#pragma once

#include <windows.h>

class ICommState {
public:
    virtual ~ICommState() = default;

    // SetCommState: ERROR_SUCCESS, or what GetLastError said of the refusal.
    virtual DWORD Set(const DCB& dcb) = 0;
    // GetCommState into *pDcb: ERROR_SUCCESS, or what GetLastError said of the failure.
    virtual DWORD Get(DCB* pDcb) = 0;
};
