// The second line of the box that says a port would not open: the device and the cause in plain
// words, with what to do for the causes users meet most.
#pragma once

#include <sys/types.h>

#include <string>

#include "serial/linux/PortHolder.h"

namespace OpenFailure {

// Who may open a device, and where the user stands, as far as a refused open needs it.
struct DeviceAccess {
    mode_t nMode = 0;           // the permission bits
    std::string strOwner;       // the owner's name
    std::string strGroup;       // the group's name
    bool bOwnerIsUser = false;  // the user owns the device
    bool bInGroupNow = false;   // this login holds the group
    bool bGroupMember = false;  // the system lists the user in the group (maybe since this login)
};

// From the error of the failed call: permission, a device that is not there, a far end that
// did not answer, or the system's text. A refused permission looks at the device
// (DeviceAccess) to say what is really wrong.
std::string FromErrno(const std::string& strDevice, int nErrno);

// What to do about a refused permission, after "Permission denied - ": join the device's group,
// log in again for a membership not yet in effect, or a device only its owner may open.
std::string PermissionHint(const DeviceAccess& access);

// Another program has the port.
std::string InUse(const std::string& strDevice, const PortHolder& holder);

// This program's last closing of the device outlasted its bound and still runs.
std::string StillGivingUp(const std::string& strDevice);

}  // namespace OpenFailure
