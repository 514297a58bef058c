// A mark that a Moravik_BT program is running, which the installer and the uninstaller look for
// before they replace or remove the programs' files: a running program's file cannot be
// replaced, and a half-replaced install would not start.
#pragma once

#include <windows.h>

#include "base/Outcome.h"

// The name of the mark: a mutex in the global namespace, so that the program of another user
// signed in on the same computer counts too. The packaging reads it from this line.
#define MORAVIK_RUNNING_MUTEX L"Global\\Moravik_BT.Running"

// Held from construction to destruction; any thread. Several programs may hold it at once: it
// is gone when the last lets go.
class CRunningMark {
public:
    CRunningMark();
    ~CRunningMark();
    CRunningMark(const CRunningMark&) = delete;
    CRunningMark& operator=(const CRunningMark&) = delete;

    // Whether the mark could be set; the program runs either way, but an installer could then
    // not see it.
    const Outcome& Status() const { return m_status; }

private:
    HANDLE m_hMutex;
    Outcome m_status;
};
