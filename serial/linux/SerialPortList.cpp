// The Linux serial port list: devices under <root>/dev whose names follow the rules of
// PortNaming, checked with stat (a symbolic link counts as the device it names) and, for ttyS,
// with the UART type that sysfs reports. Ports are never opened while scanning. The source is
// the file system root that holds dev/ and sys/ ("/" when empty). Numbers are handed out from 1
// in PortNaming's order on the first scan; a later scan keeps every number it has given and
// gives new devices new numbers, so a number never comes to mean another device. An entry reads
// "COM3 (rfcomm0)". A scan that finds no serial device fails, as the system's list of serial
// ports is missing on a machine without any: the window then says it found no port.
#include "serial/SerialPortList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "serial/PortNumber.h"
#include "serial/linux/PortNaming.h"

namespace {

std::string JoinPath(const std::string& strDir, const std::string& strName) {
    if (!strDir.empty() && strDir.back() == '/') {
        return strDir + strName;
    }
    return strDir + "/" + strName;
}

bool IsCharDevice(const std::string& strPath) {
    struct stat st {};
    return ::stat(strPath.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A missing or unreadable type file means no UART: the port cannot be used.
bool HasUart(const std::string& strRoot, const std::string& strName) {
    std::ifstream file(JoinPath(strRoot, "sys/class/tty/" + strName + "/type"));
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return PortNaming::IsUartType(content.str());
}

// The names under strDevDir that are serial ports now, in numbering order.
Outcome ListDevices(const std::string& strRoot, const std::string& strDevDir,
                    std::vector<std::string>* pNames) {
    DIR* pDir = ::opendir(strDevDir.c_str());
    if (pDir == nullptr) {
        return Outcome::Failed("cannot read " + strDevDir + ": " + std::strerror(errno), errno);
    }
    for (;;) {
        errno = 0;
        const dirent* pEntry = ::readdir(pDir);
        if (pEntry == nullptr) {
            break;
        }
        const std::string strName = pEntry->d_name;
        const std::optional<PortNaming::PortName> name = PortNaming::ParsePortName(strName);
        if (!name || !IsCharDevice(JoinPath(strDevDir, strName))) {
            continue;
        }
        if (PortNaming::NeedsHardwareCheck(name->eFamily) && !HasUart(strRoot, strName)) {
            continue;
        }
        pNames->push_back(strName);
    }
    const int nReadError = errno;
    ::closedir(pDir);
    if (nReadError != 0) {
        return Outcome::Failed("cannot read " + strDevDir + ": " + std::strerror(nReadError),
                               nReadError);
    }
    std::sort(pNames->begin(), pNames->end(), PortNaming::NameLess);
    return Outcome::Ok();
}

}  // namespace

CSerialPortList::CSerialPortList(std::string strSource)
    : m_strSource(strSource.empty() ? "/" : std::move(strSource)) {}

Outcome CSerialPortList::Scan() {
    const std::string strDevDir = JoinPath(m_strSource, "dev");
    std::vector<std::string> names;
    if (Outcome listed = ListDevices(m_strSource, strDevDir, &names); !listed) {
        return listed;
    }

    const std::lock_guard<std::mutex> lock(m_mutex);
    std::int32_t nHighest = 0;
    for (const SerialPortEntry& entry : m_known) {
        nHighest = std::max(nHighest, entry.nPort);
    }
    std::vector<SerialPortEntry> present;
    for (const std::string& strName : names) {
        const auto it = std::find_if(m_known.begin(), m_known.end(), [&](const SerialPortEntry& e) {
            return e.strName == strName;
        });
        if (it != m_known.end()) {
            present.push_back(*it);
            continue;
        }
        if (nHighest >= MAX_PORT) {
            continue;  // no number left for it
        }
        SerialPortEntry entry;
        entry.nPort = ++nHighest;
        entry.strName = strName;
        entry.strDevice = JoinPath(strDevDir, strName);
        entry.strText = "COM" + std::to_string(entry.nPort) + " (" + strName + ")";
        m_known.push_back(entry);
        present.push_back(entry);
    }
    std::sort(present.begin(), present.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.nPort < b.nPort; });
    m_present = std::move(present);
    if (m_present.empty()) {
        return Outcome::Failed("no serial device in " + strDevDir +
                               " - to try a simulated camera, run sudo camsim");
    }
    return Outcome::Ok();
}
