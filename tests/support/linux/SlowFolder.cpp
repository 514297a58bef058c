#include "support/linux/SlowFolder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";  // Debian's, which has python3-fusepy

// A mount point lives on another device than its parent.
bool IsMountPoint(const std::string& strPath) {
    struct stat self {};
    struct stat parent {};
    return ::stat(strPath.c_str(), &self) == 0 && ::stat((strPath + "/..").c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

}  // namespace

CSlowFolder::CSlowFolder(const std::string& strPath, double dSeconds) : m_strPath(strPath) {
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_strWhy = "FUSE needs root and /dev/fuse";
        return;
    }
    const std::string strDelay = std::to_string(dSeconds);
    std::vector<std::string> args = {PYTHON, MORAVIK_SLOW_FOLDER_SCRIPT, strPath, strDelay};
    std::vector<char*> argv;
    for (std::string& strArg : args) {
        argv.push_back(strArg.data());
    }
    argv.push_back(nullptr);
    // The helper holds none of this process's descriptors: a terminal it held would count as
    // in use by another program.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const int nSpawned = ::posix_spawn(&m_nPid, PYTHON, &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (nSpawned != 0) {
        m_nPid = -1;
        m_strWhy = std::string("cannot start ") + PYTHON;
        return;
    }
    for (int i = 0; i < 100 && !m_bMounted; ++i) {
        int nStatus = 0;
        if (::waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid) {
            m_nPid = -1;
            m_strWhy = "slow-folder.py ended at once (is python3-fusepy installed?)";
            return;
        }
        m_bMounted = IsMountPoint(strPath);
        if (!m_bMounted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!m_bMounted) {
        m_strWhy = "slow-folder.py mounted nothing within 5 s";
    }
}

// Lazily, so a lookup still sleeping in the helper does not keep the folder busy.
CSlowFolder::~CSlowFolder() {
    if (m_bMounted) {
        ::umount2(m_strPath.c_str(), MNT_DETACH);
    }
    if (m_nPid > 0) {
        ::kill(m_nPid, SIGTERM);
        ::waitpid(m_nPid, nullptr, 0);
    }
}
