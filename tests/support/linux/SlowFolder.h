// A folder whose every lookup takes seconds: a FUSE file system that slow-folder.py serves.
#pragma once

#include <sys/types.h>

#include <string>

// Needs FUSE (root, /dev/fuse, Debian's python3-fusepy); where it cannot be had, Mounted() is
// false and Why() says what is missing, so a test can skip.
class CSlowFolder {
public:
    // Mounts over the folder strPath, which must exist; each lookup in it takes dSeconds.
    CSlowFolder(const std::string& strPath, double dSeconds);
    ~CSlowFolder();  // unmounts and ends the helper

    CSlowFolder(const CSlowFolder&) = delete;
    CSlowFolder& operator=(const CSlowFolder&) = delete;

    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_strWhy; }

private:
    std::string m_strPath;
    pid_t m_nPid = -1;
    bool m_bMounted = false;
    std::string m_strWhy;
};
