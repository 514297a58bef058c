#include "files/NewFile.h"

#include <cerrno>
#include <cstring>

// The C library's exclusive mode is O_CREAT | O_EXCL underneath.
Outcome CreateNewFile(const std::string& strName, std::FILE** ppFile) {
    errno = 0;
    *ppFile = std::fopen(strName.c_str(), "wbx");
    if (*ppFile != nullptr) {
        return Outcome::Ok();
    }
    const int nError = errno != 0 ? errno : EIO;
    return Outcome::Failed(strName + ": " + std::strerror(nError), nError);
}

// Permissions, a read-only mount and an ACL all say what they are in the cause itself.
std::string RefusedCreateHint(const std::string& /*strName*/, int /*nError*/) {
    return {};
}
