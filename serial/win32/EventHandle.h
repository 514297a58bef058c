// A manual-reset event, closed with its owner: what the Windows reader and writer wait on, and
// the reader's stop signal.
#pragma once

#include <windows.h>

// Create and Destroy from one thread; Get's handle may be waited on and set from any.
class CEventHandle {
public:
    CEventHandle() = default;
    ~CEventHandle();

    CEventHandle(const CEventHandle&) = delete;
    CEventHandle& operator=(const CEventHandle&) = delete;

    // Creates the event, not set; false with GetLastError set when it cannot.
    bool Create();
    void Destroy();
    HANDLE Get() const { return m_hEvent; }

private:
    HANDLE m_hEvent = nullptr;
};
