/*
 * Decides in order: a silent driver settles it whatever the code, and an unlisted code counts as
 * no loss.
 */
#include "serial/win32/WriteLoss.h"

bool WriteLoss::IsLoss(DWORD nError, bool bAnswers, bool bTimeoutAgain) {
    if (!bAnswers) {
        return true;
    }
    switch (nError) {
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_NOT_CONNECTED:
            return true;
        case ERROR_SEM_TIMEOUT:
            return bTimeoutAgain;
        default:
            return false;
    }
}
