// Who may open camsim's terminal. Run through sudo, camsim is root and so is the terminal it
// makes, while the viewer runs as the user who typed sudo: the terminal is handed to that user
// and to the dialout group, as a real serial device would be.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// What the decision reads from the process, gathered so that a test can give any mix.
struct SudoEnvironment {
    uid_t nEffectiveUid = 0;
    std::optional<std::string> strSudoUid;  // SUDO_UID; nothing when unset
    std::optional<std::string> strSudoGid;  // SUDO_GID; nothing when unset
    std::optional<gid_t> nDialoutGid;       // nothing when the system has no dialout group
};

// The owner, group and mode to give the terminal. Main thread only.
class CTerminalOwner {
public:
    static constexpr mode_t MODE = 0660;

    // Nothing when camsim is not root or sudo did not start it. Also nothing, with one line
    // for the user in *pWarning, when only one of SUDO_UID and SUDO_GID is set or either is
    // not a plain decimal id that fits (the all-ones id means "unchanged" to chown and is
    // refused too). The group is dialout, or SUDO_GID on a system without one.
    static std::optional<CTerminalOwner> FromEnvironment(const SudoEnvironment& env,
                                                         std::string* pWarning);

    // This process's effective user and sudo variables; the dialout group is looked up only
    // when it will be needed. Throws std::system_error when the group database fails.
    static SudoEnvironment ProcessEnvironment();

    // chown and chmod of the terminal by path; the descriptors open on it are unaffected.
    // Throws std::system_error naming the call and the path.
    void Apply(const std::string& strPath) const;

    // "/dev/pts/3 for uid 1000, group dialout, mode 0660".
    std::string Describe(const std::string& strPath) const;

    uid_t Uid() const { return m_nUid; }
    gid_t Gid() const { return m_nGid; }

private:
    CTerminalOwner(uid_t nUid, gid_t nGid, std::string strGroup);

    uid_t m_nUid;
    gid_t m_nGid;
    std::string m_strGroup;  // "dialout", or the number of SUDO_GID
};
