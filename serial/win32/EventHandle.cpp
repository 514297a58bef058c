/*
 * Owns one event, with a null handle standing for none.
 */
#include "serial/win32/EventHandle.h"

CEventHandle::~CEventHandle() {
    Destroy();
}

bool CEventHandle::Create() {
    m_hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return m_hEvent != nullptr;
}

void CEventHandle::Destroy() {
    if (m_hEvent != nullptr) {
        ::CloseHandle(m_hEvent);
        // Lets the destructor run safely after an explicit Destroy.
        m_hEvent = nullptr;
    }
}
