/*
 * Checks how CDevLink puts a symbolic link to a terminal at a numbered or a named path, and that
 * the link goes away with its object. Plain files in a temporary folder stand in for terminals, so
 * no real device is needed. Each check prepares what sits at a path, creates the link in an inner
 * scope, compares the folder with what is expected, and looks again after the scope has ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "support/TempDir.h"
#include "tools/camsim/DevLink.h"

namespace {

namespace fs = std::filesystem;

// Paths in one temporary folder: ttyUSB0, ttyUSB1 and so on for links, pts3 as the new link's
// target and pts4 as the target of somebody else's link.
class DevLinkTest : public ::testing::Test {
protected:
    fs::path At(int k) const { return m_dir.Path() / ("ttyUSB" + std::to_string(k)); }
    std::string Prefix() const { return (m_dir.Path() / "ttyUSB").string(); }
    std::string Target() const { return (m_dir.Path() / "pts3").string(); }
    std::string Other() const { return (m_dir.Path() / "pts4").string(); }

    // The folder's names, to show that nothing half made is left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void SetUp() override {
        // Both targets must exist, or a link to them would dangle. The tests use pts7 as the
        // missing target, so it is not created here.
        std::ofstream(Target()).put('t');
        std::ofstream(Other()).put('o');
    }

    CTempDir m_dir{"devlink"};
};

TEST_F(DevLinkTest, ADanglingLinkIsReplacedAndEverythingElseIsPassedOver) {
    struct Case {
        const char* szName;
        std::function<void(const fs::path&)> make;  // what sits at k=0 beforehand
        int nExpected;                              // the k the new link gets
        // What the link that was replaced pointed to; empty when none was replaced.
        std::string strReplaced;
    };
    const std::string strGone = (m_dir.Path() / "pts7").string();
    const Case cases[] = {
        {"free", [](const fs::path&) {}, 0, ""},
        {"dangling link", [&](const fs::path& at) { fs::create_symlink(strGone, at); }, 0, strGone},
        // Left by a camsim whose terminal's number the new terminal was given.
        {"link to the new target", [&](const fs::path& at) { fs::create_symlink(Target(), at); }, 0,
         Target()},
        {"live link", [&](const fs::path& at) { fs::create_symlink(Other(), at); }, 1, ""},
        {"regular file", [](const fs::path& at) { std::ofstream(at).put('x'); }, 1, ""},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        c.make(At(0));
        // symlink_status looks at the entry itself; status would follow a link and report its
        // target's type.
        const auto statusBefore = fs::symlink_status(At(0)).type();
        {
            // pLink lives only to the end of this block, so the checks after it see the folder
            // once the link object is destroyed.
            const auto pLink = CDevLink::CreateFirstFree(Prefix(), Target());
            EXPECT_EQ(pLink->Path(), At(c.nExpected).string());
            EXPECT_EQ(pLink->ReplacedTarget(), c.strReplaced);
            EXPECT_EQ(fs::read_symlink(At(c.nExpected)).string(), Target());
            if (c.nExpected != 0) {
                EXPECT_EQ(fs::symlink_status(At(0)).type(), statusBefore) << "k=0 was touched";
            }
            // With nExpected 1 the folder holds pts3, pts4, ttyUSB1 and the untouched ttyUSB0;
            // with 0 the new link is the only ttyUSB entry.
            std::vector<std::string> expected{"pts3", "pts4",
                                              "ttyUSB" + std::to_string(c.nExpected)};
            if (c.nExpected != 0) {
                expected.push_back("ttyUSB0");
            }
            // Names() is sorted, while ttyUSB0 was appended after ttyUSB1 here.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Names(), expected);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(At(c.nExpected)))) << "link left behind";
        // Clears the occupant for the next case. remove_all deletes a link and not its target, so
        // pts4 survives, and it accepts a path that is already gone.
        fs::remove_all(At(0));
    }
}

// --link names the path: a link a killed camsim left dangling there is taken over as under /dev;
// anything else there is refused and left as it was.
TEST_F(DevLinkTest, ANamedLinkReplacesOnlyALeftoverLink) {
    const std::string strGone = (m_dir.Path() / "pts7").string();
    fs::create_symlink(strGone, At(0));
    {
        const auto pLink = CDevLink::Create(At(0).string(), Target());
        EXPECT_EQ(pLink->ReplacedTarget(), strGone);
        EXPECT_EQ(fs::read_symlink(At(0)).string(), Target());
        EXPECT_EQ(Names(), (std::vector<std::string>{"pts3", "pts4", "ttyUSB0"}));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(At(0)))) << "link left behind";

    fs::create_symlink(Other(), At(1));
    std::ofstream(At(2)).put('x');
    // k=1 holds a link whose target exists, k=2 a regular file; neither is a leftover that may be
    // replaced.
    for (const int k : {1, 2}) {
        const auto statusBefore = fs::symlink_status(At(k)).type();
        EXPECT_THROW(CDevLink::Create(At(k).string(), Target()), std::system_error) << k;
        EXPECT_EQ(fs::symlink_status(At(k)).type(), statusBefore) << k;
    }
    // The type check above would also pass for a link that had been pointed elsewhere, so the
    // target is compared too.
    EXPECT_EQ(fs::read_symlink(At(1)).string(), Other());
}

}  // namespace
