#include "serial/linux/PortHolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

namespace {

bool IsNumber(const char* pszName) {
    if (*pszName == '\0') {
        return false;
    }
    for (; *pszName != '\0'; ++pszName) {
        if (std::isdigit(static_cast<unsigned char>(*pszName)) == 0) {
            return false;
        }
    }
    return true;
}

// Whether one of the process's descriptors is the very file device names. The file, not the
// device number: every pseudo-terminal file system numbers its terminals 136:0 on, so a shell on
// the user's /dev/pts/0 would otherwise hold camsim's /dev/pts/0 in a /dev of its own. A process
// whose descriptors this user may not see holds nothing as far as we can tell.
bool HoldsDevice(const std::string& strFdDir, const struct stat& device) {
    DIR* pDir = ::opendir(strFdDir.c_str());
    if (pDir == nullptr) {
        return false;
    }
    bool bHolds = false;
    while (const dirent* pEntry = ::readdir(pDir)) {
        struct stat st {};
        if (IsNumber(pEntry->d_name) &&
            ::stat((strFdDir + "/" + pEntry->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_dev == device.st_dev && st.st_ino == device.st_ino) {
            bHolds = true;
            break;
        }
    }
    ::closedir(pDir);
    return bHolds;
}

}  // namespace

std::string PortHolder::Text() const {
    return strProgram + " (pid " + std::to_string(nPid) + ")";
}

std::string PortHolders::ProgramName(const std::string& strProcDir, pid_t nPid) {
    std::ifstream comm(strProcDir + "/" + std::to_string(nPid) + "/comm");
    std::string strName;
    if (!std::getline(comm, strName) || strName.empty()) {
        return "?";
    }
    return strName;
}

std::optional<PortHolder> PortHolders::FindProcess(const std::string& strDevice,
                                                   const std::string& strProcDir) {
    struct stat device {};
    if (::stat(strDevice.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        return std::nullopt;
    }
    DIR* pDir = ::opendir(strProcDir.c_str());
    if (pDir == nullptr) {
        return std::nullopt;
    }
    const pid_t nSelf = ::getpid();
    std::optional<PortHolder> holder;
    while (const dirent* pEntry = ::readdir(pDir)) {
        if (!IsNumber(pEntry->d_name)) {
            continue;
        }
        const auto nPid = static_cast<pid_t>(std::stol(pEntry->d_name));
        if (nPid != nSelf && HoldsDevice(strProcDir + "/" + pEntry->d_name + "/fd", device)) {
            holder = PortHolder{nPid, ProgramName(strProcDir, nPid)};
            break;
        }
    }
    ::closedir(pDir);
    return holder;
}
