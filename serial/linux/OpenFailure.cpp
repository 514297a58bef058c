/*
 * Turns the errno of a failed call on a device into a message for the user, with a remedy where
 * one is known. For a refused permission, FromErrno has ReadAccess gather the device's mode, owner
 * and group, which PermissionHint then weighs without further system calls. Membership is looked
 * up both in the running process and in the user database, because a new one takes effect only at
 * the next login.
 */
#include "serial/linux/OpenFailure.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr mode_t READ_WRITE_GROUP = S_IRGRP | S_IWGRP;

// The name is copied into a string, as a later lookup may overwrite getpwuid's storage. A uid
// without an entry, say 1005, gives "user 1005".
std::string OwnerName(uid_t nUid) {
    const passwd* pUser = ::getpwuid(nUid);
    return pUser != nullptr ? pUser->pw_name : "user " + std::to_string(nUid);
}

std::string GroupName(gid_t nGid) {
    const group* pGroup = ::getgrgid(nGid);
    return pGroup != nullptr ? pGroup->gr_name : "group " + std::to_string(nGid);
}

bool LoginHoldsGroup(gid_t nGid) {
    if (::getegid() == nGid) {
        return true;
    }
    // A size of 0 makes getgroups return the count alone, which sizes the buffer for the second
    // call.
    const int nCount = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(nCount > 0 ? static_cast<std::size_t>(nCount) : 0);
    if (nCount <= 0 || ::getgroups(nCount, groups.data()) < 0) {
        return false;
    }
    for (const gid_t nHeld : groups) {
        if (nHeld == nGid) {
            return true;
        }
    }
    return false;
}

// The group database lists the user as a member, or as the group's primary member.
bool ListedInGroup(gid_t nGid) {
    const passwd* pUser = ::getpwuid(::geteuid());
    if (pUser == nullptr) {
        return false;
    }
    // The primary group is checked by itself, since a group's member list usually leaves out the
    // users who have it as primary.
    if (pUser->pw_gid == nGid) {
        return true;
    }
    const std::string strUser = pUser->pw_name;
    const group* pGroup = ::getgrgid(nGid);
    for (char** ppMember = pGroup != nullptr ? pGroup->gr_mem : nullptr;
         ppMember != nullptr && *ppMember != nullptr; ++ppMember) {
        if (strUser == *ppMember) {
            return true;
        }
    }
    return false;
}

// Nothing when the device cannot even be looked at.
std::optional<OpenFailure::DeviceAccess> ReadAccess(const std::string& strDevice) {
    struct stat st {};
    if (::stat(strDevice.c_str(), &st) != 0) {
        return std::nullopt;
    }
    OpenFailure::DeviceAccess access;
    // Drops the file type bits: a character device's 020660 becomes 0660.
    access.nMode = st.st_mode & 07777;
    access.strOwner = OwnerName(st.st_uid);
    access.strGroup = GroupName(st.st_gid);
    access.bOwnerIsUser = st.st_uid == ::geteuid();
    access.bInGroupNow = LoginHoldsGroup(st.st_gid);
    access.bGroupMember = access.bInGroupNow || ListedInGroup(st.st_gid);
    return access;
}

}  // namespace

std::string OpenFailure::PermissionHint(const DeviceAccess& access) {
    // With mode 0660 the group is a way in, so membership decides the advice; with 0640 the group
    // lacks writing, and the owner is named instead.
    if (!access.bOwnerIsUser && (access.nMode & READ_WRITE_GROUP) == READ_WRITE_GROUP) {
        if (!access.bGroupMember) {
            return "add yourself to the " + access.strGroup + " group and log in again";
        }
        if (!access.bInGroupNow) {
            return "you were added to the " + access.strGroup +
                   " group since you logged in: log in again";
        }
    }
    if (!access.bOwnerIsUser && (access.nMode & READ_WRITE_GROUP) != READ_WRITE_GROUP) {
        return "only its owner, " + access.strOwner + ", may open it for reading and writing";
    }
    // Reached when the user owns the device, or when this login already holds a group that may
    // read and write: joining a group would not help.
    return "the device's permissions do not let you open it";
}

std::string OpenFailure::FromErrno(const std::string& strDevice, int nErrno) {
    const std::string strCause = std::strerror(nErrno);
    switch (nErrno) {
        case EACCES:
        case EPERM: {
            const std::optional<DeviceAccess> access = ReadAccess(strDevice);
            return strDevice + ": " + strCause +
                   (access ? " - " + PermissionHint(*access) : std::string());
        }
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return strDevice + ": the device is not there (" + strCause + ")";
        // flock with LOCK_NB answers EWOULDBLOCK while another opener holds the lock; EBUSY comes
        // from opening a terminal that is under TIOCEXCL.
        case EBUSY:
        case EWOULDBLOCK:
            return strDevice + ": in use by another program";
        // A bound rfcomm device whose connection cannot be set up.
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ECONNREFUSED:
            return strDevice +
                   ": the camera did not answer: is it switched on, paired and in range? (" +
                   strCause + ")";
        default:
            return strDevice + ": " + strCause;
    }
}

std::string OpenFailure::InUse(const std::string& strDevice, const PortHolder& holder) {
    return strDevice + ": in use by " + holder.Text();
}

std::string OpenFailure::StillGivingUp(const std::string& strDevice) {
    return strDevice +
           ": its last connection is still being closed, as its driver has not let go of it; try "
           "again in a moment, or unplug the adapter and plug it in again";
}
