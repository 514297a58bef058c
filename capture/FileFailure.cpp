/*
 * Composes the user's line for each kind of file failure and returns it as a failed Outcome with
 * the system's code; nothing is thrown here.
 */
#include "capture/FileFailure.h"

namespace FileFailure {

Outcome Image(const std::string& strPath, const std::string& strCause, int nSystemCode) {
    return Outcome::Failed("Cannot save the image \"" + strPath + "\": " + strCause, nSystemCode);
}

Outcome ImageRefused(const std::string& strPath, const std::string& strCause,
                     const std::string& strHint, int nSystemCode) {
    // Built on Image, so both lines share their wording and the code; the hint is then added to
    // the finished line, after a line break.
    Outcome failed = Image(strPath, strCause, nSystemCode);
    if (!strHint.empty()) {
        failed.strLine += "\n" + strHint;
    }
    return failed;
}

Outcome CannotRecord(const std::string& strPath, const std::string& strCause, int nSystemCode) {
    return Outcome::Failed("Cannot record into \"" + strPath + "\": " + strCause, nSystemCode);
}

Outcome RecordingStopped(const std::string& strPath, const std::string& strCause, int nSystemCode) {
    return Outcome::Failed("The recording \"" + strPath + "\" stopped: " + strCause +
                               ". It plays up to its last whole picture.",
                           nSystemCode);
}

}  // namespace FileFailure
