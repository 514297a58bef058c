// The lock file that serial terminal programs agree on: <lock dir>/LCK..<device name>, holding
// the process id of the program that has the port.
#pragma once

#include <optional>
#include <string>

#include "serial/linux/PortHolder.h"

// One device's lock. Window thread only.
class CUucpLock {
public:
    // strLockDir is "/var/lock" on the machine; strDeviceName the device's name, "ttyUSB0".
    CUucpLock(std::string strLockDir, const std::string& strDeviceName);
    ~CUucpLock();  // releases a lock it holds

    CUucpLock(const CUucpLock&) = delete;
    CUucpLock& operator=(const CUucpLock&) = delete;

    // The live process, not this one, whose id the lock file holds. A lock of a process that
    // has ended is stale and holds nothing.
    std::optional<PortHolder> FindHolder() const;

    // Writes this process's id into the lock file, replacing a stale one. Where no lock file
    // can be made (no lock folder, or one this user may not write), the port goes without: the
    // device's own exclusive open still keeps other careful programs out.
    void Acquire();
    // Removes the lock file if it is this process's.
    void Release();

    const std::string& Path() const { return m_strPath; }

private:
    // The process id the lock file holds, if it holds one.
    std::optional<long> ReadPid() const;

    std::string m_strLockDir;
    std::string m_strPath;
    bool m_bHeld = false;
};
