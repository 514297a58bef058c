#include "serial/linux/OpenFailure.h"

#include <cerrno>
#include <cstring>

std::string OpenFailure::FromErrno(const std::string& strDevice, int nErrno) {
    const std::string strCause = std::strerror(nErrno);
    switch (nErrno) {
        case EACCES:
        case EPERM:
            return strDevice + ": " + strCause +
                   " - add yourself to the dialout group and log in again";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return strDevice + ": the device is not there (" + strCause + ")";
        case EBUSY:
        case EWOULDBLOCK:
            return strDevice + ": in use by another program";
        default:
            return strDevice + ": " + strCause;
    }
}

std::string OpenFailure::InUse(const std::string& strDevice, const PortHolder& holder) {
    return strDevice + ": in use by " + holder.Text();
}
