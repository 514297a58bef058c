/*
 * Works out from the effective user and two sudo variables who should own a terminal, then applies
 * the answer to a path. ProcessEnvironment gathers the inputs, FromEnvironment turns them into an
 * owner or nothing without touching the system, and Apply makes the change. Text from the
 * environment has to pass ParseId before it can become an id for chown.
 */
#include "tools/camsim/TerminalOwner.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <type_traits>
#include <vector>

namespace {

constexpr const char* DIALOUT = "dialout";
constexpr std::size_t GROUP_BUFFER_START = 1024;
constexpr std::size_t GROUP_BUFFER_MAX = std::size_t{1} << 20;

// Digits only: no sign, no blanks, no hexadecimal; below the all-ones id, which chown reads as
// "leave it as it is".
template <typename Id>
std::optional<Id> ParseId(const std::string& strText) {
    static_assert(std::is_unsigned_v<Id>);
    if (strText.empty() ||
        !std::all_of(strText.begin(), strText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Parsed in 64 bits and compared before the cast, so a large value is refused rather than cut
    // down. With a 32-bit id, 4294967294 passes and 4294967295 does not; 4294967296 is refused
    // too, where a bare cast would make it 0, which is root.
    std::uint64_t nValue = 0;
    const auto [pEnd, error] =
        std::from_chars(strText.data(), strText.data() + strText.size(), nValue);
    if (error != std::errc() || pEnd != strText.data() + strText.size() ||
        nValue >= std::numeric_limits<Id>::max()) {
        return std::nullopt;
    }
    return static_cast<Id>(nValue);
}

std::string Shown(const std::optional<std::string>& strValue) {
    return strValue ? "\"" + *strValue + "\"" : "unset";
}

std::string Ignored(const SudoEnvironment& env, const std::string& strWhy) {
    return "ignoring SUDO_UID=" + Shown(env.strSudoUid) + " and SUDO_GID=" + Shown(env.strSudoGid) +
           ": " + strWhy + "; the terminal stays root's";
}

// The buffer doubles on ERANGE from 1024 bytes up to 1 MiB, so a group with a long member list
// still fits; ERANGE at the limit is thrown like other errors. A group that does not exist is no
// error: the call returns 0 with pFound null, and the result is empty.
std::optional<gid_t> LookUpGroup(const char* szName) {
    std::vector<char> buffer(GROUP_BUFFER_START);
    for (;;) {
        group entry{};
        group* pFound = nullptr;
        // getgrnam_r reports its error as the return value, not in errno.
        const int nError = getgrnam_r(szName, &entry, buffer.data(), buffer.size(), &pFound);
        if (nError == ERANGE && buffer.size() < GROUP_BUFFER_MAX) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (nError != 0) {
            throw std::system_error(nError, std::generic_category(),
                                    std::string("getgrnam_r ") + szName);
        }
        return pFound ? std::optional<gid_t>(entry.gr_gid) : std::nullopt;
    }
}

std::optional<std::string> Variable(const char* szName) {
    const char* szValue = std::getenv(szName);
    return szValue ? std::optional<std::string>(szValue) : std::nullopt;
}

}  // namespace

CTerminalOwner::CTerminalOwner(uid_t nUid, gid_t nGid, std::string strGroup)
    : m_nUid(nUid), m_nGid(nGid), m_strGroup(std::move(strGroup)) {}

std::optional<CTerminalOwner> CTerminalOwner::FromEnvironment(const SudoEnvironment& env,
                                                              std::string* pWarning) {
    pWarning->clear();
    // Neither variable set just means that sudo is not involved, so there is no warning.
    if (env.nEffectiveUid != 0 || (!env.strSudoUid && !env.strSudoGid)) {
        return std::nullopt;
    }
    if (!env.strSudoUid || !env.strSudoGid) {
        *pWarning = Ignored(env, "only one of them is set");
        return std::nullopt;
    }
    const std::optional<uid_t> nUid = ParseId<uid_t>(*env.strSudoUid);
    if (!nUid) {
        *pWarning = Ignored(env, "SUDO_UID is not a user id");
        return std::nullopt;
    }
    // Checked even when dialout will be used: a malformed SUDO_GID casts doubt on the pair, and no
    // owner is given.
    const std::optional<gid_t> nSudoGid = ParseId<gid_t>(*env.strSudoGid);
    if (!nSudoGid) {
        *pWarning = Ignored(env, "SUDO_GID is not a group id");
        return std::nullopt;
    }
    if (env.nDialoutGid) {
        return CTerminalOwner(*nUid, *env.nDialoutGid, DIALOUT);
    }
    return CTerminalOwner(*nUid, *nSudoGid, std::to_string(*nSudoGid));
}

SudoEnvironment CTerminalOwner::ProcessEnvironment() {
    SudoEnvironment env;
    env.nEffectiveUid = geteuid();
    env.strSudoUid = Variable("SUDO_UID");
    env.strSudoGid = Variable("SUDO_GID");
    // FromEnvironment returns before it reads the dialout group in the other cases, so a failing
    // group database cannot stop a run that does not need it.
    if (env.nEffectiveUid == 0 && env.strSudoUid) {
        env.nDialoutGid = LookUpGroup(DIALOUT);
    }
    return env;
}

void CTerminalOwner::Apply(const std::string& strPath) const {
    if (chown(strPath.c_str(), m_nUid, m_nGid) != 0) {
        throw std::system_error(errno, std::generic_category(), "chown " + strPath);
    }
    // Nothing is rolled back: if chmod fails, the path keeps its new owner and group with its old
    // mode.
    if (chmod(strPath.c_str(), MODE) != 0) {
        throw std::system_error(errno, std::generic_category(), "chmod " + strPath);
    }
}

std::string CTerminalOwner::Describe(const std::string& strPath) const {
    std::array<char, 8> mode{};
    std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(MODE));
    return strPath + " for uid " + std::to_string(m_nUid) + ", group " + m_strGroup + ", mode " +
           mode.data();
}
