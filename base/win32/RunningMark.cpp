#include "base/win32/RunningMark.h"

#include "base/win32/Utf16.h"

// Nobody takes ownership: the mark is the object's existence, which ends with the last handle.
CRunningMark::CRunningMark() : m_hMutex(CreateMutexW(nullptr, FALSE, MORAVIK_RUNNING_MUTEX)) {
    if (m_hMutex == nullptr) {
        const DWORD nError = GetLastError();
        m_status = Outcome::Failed(
            "The mark that tells the installer this program runs could "
            "not be set: " +
                SystemMessage(nError),
            static_cast<int>(nError));
    }
}

CRunningMark::~CRunningMark() {
    if (m_hMutex != nullptr) {
        CloseHandle(m_hMutex);
    }
}
