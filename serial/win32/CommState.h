// The line settings of an open COM handle.
#pragma once

#include <windows.h>

#include "serial/win32/ICommState.h"

// Used by the thread that opens the port; the handle must outlive it.
class CCommState : public ICommState {
public:
    explicit CCommState(HANDLE hDevice) : m_hDevice(hDevice) {}

    DWORD Set(const DCB& dcb) override;
    DWORD Get(DCB* pDcb) override;

private:
    HANDLE m_hDevice;
};
