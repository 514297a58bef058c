/*
 * Checks who gets a pseudo-terminal when the program runs as root under sudo. FromEnvironment
 * decides from plain values and yields an owner, nothing, or nothing with a warning; Apply then
 * changes the terminal itself. Because the decision takes a SudoEnvironment filled in by the test,
 * most cases run without root and regardless of how the tests were started. Only the last test
 * needs root, since it gives a real terminal away and looks at the result.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "tools/camsim/PtyPair.h"
#include "tools/camsim/TerminalOwner.h"

namespace {

constexpr gid_t DIALOUT_GID = 20;

// The leading 0 is the user id the program runs under, so only the sudo values and the dialout
// group vary between cases.
SudoEnvironment Root(std::optional<std::string> strUid, std::optional<std::string> strGid,
                     std::optional<gid_t> nDialout = DIALOUT_GID) {
    return SudoEnvironment{0, std::move(strUid), std::move(strGid), nDialout};
}

TEST(TerminalOwnerTest, RootUnderSudoHandsTheTerminalToTheUserAndDialout) {
    struct Case {
        SudoEnvironment env;
        uid_t nUid;
        gid_t nGid;
        const char* szDescription;
    };
    // Leading zeros are still decimal: "0001000" is 1000. 4294967294 is the highest id accepted,
    // because the next number is the 32-bit form of -1, which chown takes as leave unchanged.
    const Case cases[] = {
        {Root("1000", "1000"), 1000, DIALOUT_GID,
         "/dev/pts/3 for uid 1000, group dialout, mode 0660"},
        // Without a dialout group the user's own group stands in.
        {Root("1000", "1001", std::nullopt), 1000, 1001,
         "/dev/pts/3 for uid 1000, group 1001, mode 0660"},
        {Root("0", "0"), 0, DIALOUT_GID, "/dev/pts/3 for uid 0, group dialout, mode 0660"},
        {Root("0001000", "4294967294", std::nullopt), 1000, 4294967294u,
         "/dev/pts/3 for uid 1000, group 4294967294, mode 0660"},
    };
    for (const Case& c : cases) {
        // The old text shows that FromEnvironment clears the warning on success instead of leaving
        // it alone.
        std::string strWarning = "stale";
        const auto owner = CTerminalOwner::FromEnvironment(c.env, &strWarning);
        ASSERT_TRUE(owner) << c.szDescription;
        EXPECT_EQ(owner->Uid(), c.nUid);
        EXPECT_EQ(owner->Gid(), c.nGid);
        EXPECT_EQ(owner->Describe("/dev/pts/3"), c.szDescription);
        EXPECT_EQ(strWarning, "");
    }
}

// The case with "junk" pins down the precedence: when the program is not root the sudo values do
// not matter, so even a malformed one gives no warning.
TEST(TerminalOwnerTest, WithoutRootOrSudoNothingChangesAndNothingIsSaid) {
    const SudoEnvironment cases[] = {
        Root(std::nullopt, std::nullopt),
        // sudo -u to an ordinary user: camsim could not hand the terminal on anyway.
        SudoEnvironment{1000, "1000", "1000", DIALOUT_GID},
        SudoEnvironment{1000, "junk", std::nullopt, DIALOUT_GID},
    };
    for (const SudoEnvironment& env : cases) {
        std::string strWarning = "stale";
        EXPECT_FALSE(CTerminalOwner::FromEnvironment(env, &strWarning));
        EXPECT_EQ(strWarning, "");
    }
}

TEST(TerminalOwnerTest, IdsThatAreNotPlainNumbersAreIgnoredWithOneWarning) {
    struct Case {
        SudoEnvironment env;
        const char* szWhy;
    };
    std::vector<Case> cases;
    // Each string goes once into the user id and once into the group id with the other one valid,
    // so the warning has to name the right variable. The list covers signs, spaces, other
    // notations, digits outside ASCII, and numbers at and beyond the 32-bit limit.
    for (const char* szBad : {"", "abc", "-1", "+1000", " 1000", "1000 ", "10 00", "0x3e8", "1e3",
                              "١٠٠٠", "4294967295", "4294967296", "99999999999999999999999"}) {
        cases.push_back({Root(szBad, "1000"), "SUDO_UID is not a user id"});
        // Checked even when dialout is the group given.
        cases.push_back({Root("1000", szBad), "SUDO_GID is not a group id"});
    }
    cases.push_back({Root("1000", std::nullopt), "only one of them is set"});
    cases.push_back({Root(std::nullopt, "1000"), "only one of them is set"});
    for (const Case& c : cases) {
        const std::string strShown =
            c.env.strSudoUid.value_or("-") + "/" + c.env.strSudoGid.value_or("-");
        std::string strWarning;
        EXPECT_FALSE(CTerminalOwner::FromEnvironment(c.env, &strWarning)) << strShown;
        EXPECT_NE(strWarning.find(c.szWhy), std::string::npos) << strShown << ": " << strWarning;
        EXPECT_NE(strWarning.find("the terminal stays root's"), std::string::npos) << strWarning;
        // The warning has to fit on one line, so it may not contain a newline.
        EXPECT_EQ(strWarning.find('\n'), std::string::npos) << strWarning;
    }
}

TEST(TerminalOwnerTest, FailureNamesTheCallThePathAndTheCause) {
    std::string strWarning;
    const auto owner = CTerminalOwner::FromEnvironment(Root("1000", "1000"), &strWarning);
    ASSERT_TRUE(owner);
    const std::string strPath = "/dev/pts/no-such-terminal";
    try {
        owner->Apply(strPath);
        // Reached only when Apply returns without throwing, which would otherwise let the test
        // pass unnoticed.
        FAIL() << "no error for a missing terminal";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
        const std::string strWhat = error.what();
        // The ownership change is the call expected to fail first on a missing path, so the
        // message has to name chown and not a later step.
        EXPECT_NE(strWhat.find("chown " + strPath), std::string::npos) << strWhat;
        EXPECT_NE(strWhat.find(std::strerror(ENOENT)), std::string::npos) << strWhat;
    }
}

TEST(TerminalOwnerTest, RootGivesTheTerminalAwayAndStillSeesTheViewerClose) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a terminal to another user";
    }
    CPtyPair pty;
    // As a camera holds it: the master alone, so that a close of the terminal is a hang-up.
    pty.CloseSlave();
    std::string strWarning;
    // With no dialout group passed in, the sudo group 54321 is the one applied. The kernel takes
    // bare numbers, so neither id needs an account.
    const auto owner =
        CTerminalOwner::FromEnvironment(Root("12345", "54321", std::nullopt), &strWarning);
    ASSERT_TRUE(owner);
    owner->Apply(pty.SlavePath());

    struct stat info {};
    ASSERT_EQ(stat(pty.SlavePath().c_str(), &info), 0) << std::strerror(errno);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_uid, 12345u);
    EXPECT_EQ(info.st_gid, 54321u);
    // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear as
    // well.
    EXPECT_EQ(info.st_mode & 07777, 0660u);

    pollfd master{pty.Master(), POLLIN, 0};
    // poll reports POLLHUP without being asked for it. The slave side is closed, so the hang-up
    // should be there well within the second allowed.
    ASSERT_EQ(poll(&master, 1, 1000), 1);
    EXPECT_TRUE(master.revents & POLLHUP) << "the master no longer sees a closed terminal";
}

}  // namespace
