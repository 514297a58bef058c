// Why a port does not open, in plain words, and the refusal while another program has it: by
// its descriptors or by the lock file that serial terminal programs agree on.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "PtyFixture.h"
#include "serial/CnComm.h"
#include "serial/linux/OpenFailure.h"
#include "support/OutcomeAssert.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A process of its own that sleeps until it is killed, optionally with the terminal open.
class CSleeper {
public:
    explicit CSleeper(const std::string& strHeldPath = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!strHeldPath.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, strHeldPath.c_str(),
                                             O_RDWR | O_NOCTTY, 0);
        }
        char szSleep[] = "sleep";
        char szTime[] = "60";
        char* argv[] = {szSleep, szTime, nullptr};
        const int nError = posix_spawnp(&m_nPid, "sleep", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(nError, 0) << "cannot start sleep";
    }
    ~CSleeper() { End(); }
    CSleeper(const CSleeper&) = delete;
    CSleeper& operator=(const CSleeper&) = delete;

    pid_t Pid() const { return m_nPid; }
    void End() {
        if (m_nPid > 0) {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
            m_nPid = -1;
        }
    }

private:
    pid_t m_nPid = -1;
};

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Waits until the process has the terminal open: spawning returns before the child's opens.
bool WaitUntilHeld(pid_t nPid) {
    const fs::path input = "/proc/" + std::to_string(nPid) + "/fd/0";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (fs::read_symlink(input, ec).string().rfind("/dev/pts/", 0) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class PortInUseTest : public PtyTest {
protected:
    fs::path LockFile() const { return fs::path(m_root.Path()) / "var/lock/LCK..ttyUSB0"; }
    void WriteLock(const std::string& strContent) const {
        fs::create_directories(LockFile().parent_path());
        std::ofstream(LockFile()) << strContent;
    }
};

}  // namespace

TEST(OpenFailureText, NamesTheDeviceTheCauseAndWhatToDo) {
    struct Case {
        int nErrno;
        const char* pszExpected;
    };
    for (const Case& c : {
             Case{ENOENT, "/dev/ttyUSB0: the device is not there (No such file or directory)"},
             Case{ENXIO, "/dev/ttyUSB0: the device is not there (No such device or address)"},
             Case{EBUSY, "/dev/ttyUSB0: in use by another program"},
             Case{EIO, "/dev/ttyUSB0: Input/output error"},
             Case{EHOSTDOWN,
                  "/dev/ttyUSB0: the camera did not answer: is it switched on, paired and in "
                  "range? (Host is down)"},
             Case{ETIMEDOUT,
                  "/dev/ttyUSB0: the camera did not answer: is it switched on, paired and in "
                  "range? (Connection timed out)"},
         }) {
        EXPECT_EQ(OpenFailure::FromErrno("/dev/ttyUSB0", c.nErrno), c.pszExpected);
    }
}

// What a refused permission tells the user depends on who may open the device and where the
// user stands; "join dialout" only where that is what is missing.
TEST(OpenFailureText, PermissionHintNamesWhatIsReallyMissing) {
    using Access = OpenFailure::DeviceAccess;
    struct Case {
        Access access;
        const char* pszExpected;
    };
    for (const Case& c : {
             Case{Access{0660, "root", "dialout", false, false, false},
                  "add yourself to the dialout group and log in again"},
             Case{Access{0660, "root", "uucp", false, false, false},
                  "add yourself to the uucp group and log in again"},
             Case{Access{0660, "root", "dialout", false, false, true},
                  "you were added to the dialout group since you logged in: log in again"},
             Case{Access{0600, "root", "root", false, false, false},
                  "only its owner, root, may open it for reading and writing"},
             Case{Access{0600, "root", "dialout", false, true, true},
                  "only its owner, root, may open it for reading and writing"},
             Case{Access{0640, "root", "dialout", false, true, true},
                  "only its owner, root, may open it for reading and writing"},
             Case{Access{0660, "root", "dialout", false, true, true},
                  "the device's permissions do not let you open it"},
             Case{Access{0400, "ann", "ann", true, true, true},
                  "the device's permissions do not let you open it"},
         }) {
        EXPECT_EQ(OpenFailure::PermissionHint(c.access), c.pszExpected)
            << std::oct << c.access.nMode << " " << c.access.strGroup;
    }
}

// The hint reads the real device: its owner, group and mode, and the user's groups. Handing a
// file to another owner needs root; as another user the case cannot be set up.
TEST(OpenFailureText, RefusedPermissionReadsTheDevicesOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another owner needs root";
    }
    const passwd* pNobody = ::getpwnam("nobody");
    ASSERT_NE(pNobody, nullptr);
    const group* pGroup = ::getgrgid(pNobody->pw_gid);
    ASSERT_NE(pGroup, nullptr);
    const std::string strGroup = pGroup->gr_name;
    const CTempDir dir("permission");
    const std::string strDevice = (dir.Path() / "ttyUSB0").string();
    std::ofstream(strDevice) << "";
    ASSERT_EQ(::chown(strDevice.c_str(), pNobody->pw_uid, pNobody->pw_gid), 0);

    ASSERT_EQ(::chmod(strDevice.c_str(), 0600), 0);
    EXPECT_EQ(OpenFailure::FromErrno(strDevice, EACCES),
              strDevice + ": Permission denied - only its owner, nobody, may open it for reading " +
                  "and writing");
    ASSERT_EQ(::chmod(strDevice.c_str(), 0660), 0);
    EXPECT_EQ(OpenFailure::FromErrno(strDevice, EACCES),
              strDevice + ": Permission denied - add yourself to the " + strGroup +
                  " group and log in again");
}

// A device that went away (an unplugged adapter, an unbound rfcomm, a dangling link).
TEST_F(PortInUseTest, VanishedDeviceIsNamedAsNotThere) {
    m_root.Link("/dev/pts/no-such-terminal");
    CnComm port;
    EXPECT_EQ(port.Open(Port()).strLine,
              Device() + ": the device is not there (No such file or directory)");
}

// A program that merely opened the terminal would take bytes from the line.
TEST_F(PortInUseTest, AnotherProcessHoldingTheTerminalIsNamed) {
    CSleeper holder(m_line.SlavePath());
    ASSERT_TRUE(WaitUntilHeld(holder.Pid()));
    CnComm port;
    EXPECT_EQ(port.Open(Port()).strLine,
              Device() + ": in use by sleep (pid " + std::to_string(holder.Pid()) + ")");
    EXPECT_FALSE(port.IsOpen());
    holder.End();
    EXPECT_TRUE(Succeeded(port.Open(Port())));
}

// The lock of a live program refuses; a stale one is not obeyed; while open the lock is ours,
// and it goes with the close.
TEST_F(PortInUseTest, LockFileLivesWithTheOpenPort) {
    CSleeper other;
    char szPid[16];
    std::snprintf(szPid, sizeof szPid, "%10d\n", static_cast<int>(other.Pid()));
    WriteLock(szPid);
    CnComm port;
    EXPECT_EQ(port.Open(Port()).strLine,
              Device() + ": in use by sleep (pid " + std::to_string(other.Pid()) + ")");

    other.End();  // its lock is stale now
    ASSERT_TRUE(Succeeded(port.Open(Port())));
    std::snprintf(szPid, sizeof szPid, "%10d\n", static_cast<int>(getpid()));
    EXPECT_EQ(ReadText(LockFile()), szPid);
    port.Close();
    EXPECT_FALSE(fs::exists(LockFile()));

    ASSERT_TRUE(Succeeded(port.Open(Port())));
    EXPECT_TRUE(fs::exists(LockFile()));
}

TEST_F(PortInUseTest, DestroyedPortTakesItsLockAlong) {
    {
        CnComm port;
        fs::create_directories(LockFile().parent_path());
        ASSERT_TRUE(Succeeded(port.Open(Port())));
        EXPECT_TRUE(fs::exists(LockFile()));
    }
    EXPECT_FALSE(fs::exists(LockFile()));
}
