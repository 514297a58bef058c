/*
 * Sorts a write's errno by a fixed list; a code not on it is no loss.
 */
#include "serial/linux/WriteLoss.h"

#include <cerrno>

bool WriteLoss::IsGone(int nErrno) {
    switch (nErrno) {
        case EIO:
        case ENXIO:
        case ENODEV:
        case EBADF:
        case EPIPE:
        case ESHUTDOWN:
            return true;
        default:
            return false;
    }
}
