#include "serial/win32/LineSettings.h"

#include "base/win32/Utf16.h"
#include "serial/LineRate.h"
#include "serial/win32/OpenFailure.h"

namespace {

// The rate the device did not take, with why.
Outcome RateRefused(const std::string& strName, std::uint32_t nRate, const std::string& strWhy,
                    DWORD nCause) {
    return Outcome::Failed(strName + ": " + LineRate::Refused(nRate, strWhy),
                           static_cast<int>(nCause));
}

// A failed call's cause, for the user in the words OpenFailure finds for it.
Outcome SystemFailure(const std::string& strName, DWORD nCause) {
    return Outcome::Failed(OpenFailure::FromError(strName, nCause), static_cast<int>(nCause));
}

bool IsRefusal(DWORD nError) {
    return nError == ERROR_INVALID_PARAMETER || nError == ERROR_NOT_SUPPORTED;
}

}  // namespace

DCB LineSettings::MakeBareLine(const DCB& current, std::uint32_t nRate) {
    DCB dcb = current;
    dcb.BaudRate = nRate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    return dcb;
}

DCB LineSettings::MakeLine(const DCB& current, std::uint32_t nRate) {
    DCB dcb = MakeBareLine(current, nRate);
    dcb.fParity = FALSE;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    return dcb;
}

// A driver refuses a rate it cannot make, or may run it at another: only reading the state back
// tells whether the line really runs at it. Some virtual and Bluetooth drivers refuse the whole
// line set alike, which is why the bare line is tried before the rate counts as refused.
Outcome LineSettings::Apply(HANDLE hDevice, const std::string& strName, const DCB& current,
                            std::uint32_t nRate) {
    DCB wanted = MakeLine(current, nRate);
    if (!::SetCommState(hDevice, &wanted)) {
        DWORD nError = ::GetLastError();
        const bool bRefused = IsRefusal(nError);
        DCB bare = MakeBareLine(current, nRate);
        if (!bRefused || !::SetCommState(hDevice, &bare)) {
            nError = bRefused ? ::GetLastError() : nError;
            if (IsRefusal(nError)) {
                return RateRefused(strName, nRate, SystemMessage(nError), nError);
            }
            return SystemFailure(strName, nError);
        }
    }
    DCB actual{};
    actual.DCBlength = sizeof(actual);
    if (!::GetCommState(hDevice, &actual)) {
        return SystemFailure(strName, ::GetLastError());
    }
    if (!LineRate::IsNear(nRate, actual.BaudRate)) {
        return RateRefused(strName, nRate,
                           "it runs at " + std::to_string(actual.BaudRate) + " baud instead",
                           ERROR_INVALID_PARAMETER);
    }
    return Outcome::Ok();
}

void LineSettings::Restore(HANDLE hDevice, const DCB& saved) {
    DCB dcb = saved;  // SetCommState takes it writable
    static_cast<void>(::SetCommState(hDevice, &dcb));
}
