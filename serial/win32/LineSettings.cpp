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

// What drivers answer a line setting they will not take; anything else is a failure of the
// device itself.
bool IsRefusal(DWORD nError) {
    return nError == ERROR_INVALID_PARAMETER || nError == ERROR_NOT_SUPPORTED ||
           nError == ERROR_GEN_FAILURE || nError == ERROR_INVALID_FUNCTION;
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
// line set alike, which is why the bare line is tried, and then the rate alone, before the rate
// counts as refused.
OutcomeOf<std::string> LineSettings::Apply(ICommState& device, const std::string& strName,
                                           const DCB& current, std::uint32_t nRate) {
    std::string strNote;
    const DWORD nLine = device.Set(MakeLine(current, nRate));
    if (nLine != ERROR_SUCCESS) {
        if (!IsRefusal(nLine)) {
            return SystemFailure(strName, nLine);
        }
        const DWORD nBare = device.Set(MakeBareLine(current, nRate));
        if (nBare != ERROR_SUCCESS && !IsRefusal(nBare)) {
            return SystemFailure(strName, nBare);
        }
        if (nBare != ERROR_SUCCESS) {
            const DWORD nOwn = device.Set(current);
            if (nOwn != ERROR_SUCCESS && !IsRefusal(nOwn)) {
                return SystemFailure(strName, nOwn);
            }
            if (nOwn != ERROR_SUCCESS) {
                // Nothing can be set: the line runs as its driver has it, which for a virtual
                // port usually does not matter.
                DCB actual{};
                const DWORD nRead = device.Get(&actual);
                const std::string strRate =
                    nRead == ERROR_SUCCESS && !LineRate::IsNear(nRate, actual.BaudRate)
                        ? ", at " + std::to_string(actual.BaudRate) + " baud"
                        : std::string();
                return strName +
                       ": the line could not be set, as its driver refuses every setting (" +
                       SystemMessage(nOwn) + "); it runs as the driver has it" + strRate;
            }
            DCB rateOnly = current;
            rateOnly.BaudRate = nRate;
            const DWORD nRateAlone = device.Set(rateOnly);
            if (nRateAlone != ERROR_SUCCESS) {
                return RateRefused(strName, nRate, SystemMessage(nRateAlone), nRateAlone);
            }
            strNote = strName + ": the line could not be set to 8N1 (" + SystemMessage(nBare) +
                      "); it keeps the data bits, parity and stop bits its driver has";
        }
    }
    DCB actual{};
    if (const DWORD nRead = device.Get(&actual); nRead != ERROR_SUCCESS) {
        return SystemFailure(strName, nRead);
    }
    if (!LineRate::IsNear(nRate, actual.BaudRate)) {
        return RateRefused(strName, nRate,
                           "it runs at " + std::to_string(actual.BaudRate) + " baud instead",
                           ERROR_INVALID_PARAMETER);
    }
    return strNote;
}

void LineSettings::Restore(HANDLE hDevice, const DCB& saved) {
    DCB dcb = saved;  // SetCommState takes it writable
    static_cast<void>(::SetCommState(hDevice, &dcb));
}
