#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "capture/FileNameTemplate.h"
#include "capture/FrameStore.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/TestFrames.h"

namespace {

namespace fs = std::filesystem;

// The whole frame, as the controller hands it over.
Outcome Save(CFrameStore& store, const Bytes& frame) {
    return store.SaveFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
}

void WriteFile(const fs::path& path, const std::string& strContent) {
    std::ofstream(path, std::ios::binary) << strContent;
}

class FrameStoreTest : public testing::Test {
protected:
    CTempDir m_tempDir{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path& m_dir = m_tempDir.Path();
    CFrameStore m_store{m_dir};
};

TEST_F(FrameStoreTest, NumbersFilesFromZeroAndKeepsBytes) {
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < 11; ++i) {
        frames.push_back(MakeFrame(10 + i * 1000, static_cast<std::uint8_t>(i)));
        ASSERT_TRUE(Save(m_store, frames.back()));
        EXPECT_EQ(m_store.GetLastNumber(), static_cast<std::int32_t>(i));
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(ReadFileBytes(m_dir / ("Moravik_" + std::to_string(i) + ".jpg")), frames[i]) << i;
    }
    EXPECT_FALSE(fs::exists(m_dir / "Moravik_11.jpg"));
    EXPECT_EQ(m_store.GetLastNumber(), 10);
    EXPECT_EQ(fs::path(m_store.GetLastPath()), m_dir / "Moravik_10.jpg");
}

// The folder is looked at once, before the first save: numbering goes on from the highest
// number of a name the store itself would write, whatever else lies there.
TEST_F(FrameStoreTest, CountsOnFromTheHighestNumberInTheFolder) {
    struct Case {
        std::vector<std::string> names;
        std::int32_t nFirst;
        std::int32_t nSecond;
    };
    const std::vector<Case> cases = {
        // A picture deleted from the middle leaves its gap.
        {{"Moravik_0.jpg", "Moravik_1.jpg", "Moravik_3.jpg"}, 4, 5},
        // Names it would never write do not count.
        {{"Moravik_2.jpg", "Moravik_007.jpg", "Moravik_-9.jpg", "Moravik_+9.jpg", "Moravik_x.jpg",
          "Moravik_.jpg", "moravik_9.jpg", "Moravik_9.jpeg", "Moravik_9.jpg.bak",
          "Moravik_99999999999.jpg", "Moravik_2147483648.jpg"},
         3,
         4},
        // After the last number counting starts again at 0, passing over what is taken.
        {{"Moravik_2147483646.jpg"}, 2147483647, 0},
        {{"Moravik_2147483647.jpg", "Moravik_0.jpg"}, 1, 2},
    };
    const Bytes frame = MakeFrame(40, 0x44);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path dir = m_dir / std::to_string(i);
        fs::create_directory(dir);
        for (const std::string& strName : cases[i].names) {
            WriteFile(dir / strName, "earlier");
        }
        CFrameStore store(dir);
        ASSERT_TRUE(Save(store, frame));
        ASSERT_TRUE(Save(store, frame));
        EXPECT_EQ(ReadFileBytes(dir / CFrameStore::FileName(cases[i].nFirst)), frame) << i;
        EXPECT_EQ(ReadFileBytes(dir / CFrameStore::FileName(cases[i].nSecond)), frame) << i;
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})),
                  cases[i].names.size() + 2)
            << i;
    }
}

// A file is never replaced: a name taken after the folder was looked at, by a file or a folder,
// is passed over, and counting goes on in this run's order without looking again.
TEST_F(FrameStoreTest, NeverReplacesAFileThatAppearedMeanwhile) {
    const Bytes frame = MakeFrame(64, 0x11);
    ASSERT_TRUE(Save(m_store, frame));
    WriteFile(m_dir / "Moravik_1.jpg", "meanwhile");
    fs::create_directory(m_dir / "Moravik_2.jpg");
    WriteFile(m_dir / "Moravik_10.jpg", "meanwhile");
    ASSERT_TRUE(Save(m_store, frame));

    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_0.jpg"), frame);
    const std::string strMeanwhile = "meanwhile";
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"),
              Bytes(strMeanwhile.begin(), strMeanwhile.end()));
    EXPECT_TRUE(fs::is_directory(m_dir / "Moravik_2.jpg"));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_3.jpg"), frame);
    EXPECT_FALSE(fs::exists(m_dir / "Moravik_11.jpg"));
}

CFileNameTemplate Parsed(const std::string& strText) {
    const OutcomeOf<CFileNameTemplate> nameTemplate = CFileNameTemplate::Parse(strText);
    EXPECT_TRUE(nameTemplate) << nameTemplate.Line();
    return nameTemplate ? *nameTemplate : CFileNameTemplate();
}

std::tm LocalTime(int nHour, int nMinute, int nSecond) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = nHour;
    time.tm_min = nMinute;
    time.tm_sec = nSecond;
    return time;
}

// With a template, numbering goes on from the highest number among the names of that template
// alone, whatever their dates, and the store says which path it wrote.
TEST_F(FrameStoreTest, ATemplateCountsOnFromItsOwnNames) {
    for (const char* szName :
         {"plant-2026-03-04-23-59-59-4.jpg", "plant-2025-01-01-00-00-00-9.jpg", "plant-41.jpg",
          "Moravik_50.jpg", "plant-2026-03-05-09-04-02-07.jpg"}) {
        WriteFile(m_dir / szName, "earlier");
    }
    CFrameStore store(m_dir, Parsed("plant-{date}-{time}-{n}.jpg"),
                      [] { return LocalTime(9, 4, 2); });
    const Bytes frame = MakeFrame(64, 0x55);
    ASSERT_TRUE(Save(store, frame));
    EXPECT_EQ(store.GetLastNumber(), 10);
    EXPECT_EQ(fs::path(store.GetLastPath()), m_dir / "plant-2026-03-05-09-04-02-10.jpg");
    ASSERT_TRUE(Save(store, frame));
    EXPECT_EQ(fs::path(store.GetLastPath()), m_dir / "plant-2026-03-05-09-04-02-11.jpg");
    EXPECT_EQ(ReadFileBytes(m_dir / "plant-2026-03-05-09-04-02-10.jpg"), frame);
    EXPECT_EQ(ReadFileBytes(m_dir / "plant-2026-03-05-09-04-02-11.jpg"), frame);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {})), 7u);
}

// Without {n}, two pictures in one second would share a name: the taken name is never replaced,
// the picture gets -1, -2, ... instead, and the next second starts without a number again.
TEST_F(FrameStoreTest, ATemplateWithoutNumberNumbersOnlyATakenName) {
    WriteFile(m_dir / "2026-03-05_09-04-02.jpg", "earlier");
    std::tm now = LocalTime(9, 4, 2);
    CFrameStore store(m_dir, Parsed("{date}_{time}.jpg"), [&now] { return now; });
    const Bytes frame = MakeFrame(64, 0x66);
    std::vector<std::string> paths;
    for (const int nSecond : {2, 2, 3, 3, 2}) {
        now.tm_sec = nSecond;
        ASSERT_TRUE(Save(store, frame));
        paths.push_back(fs::path(store.GetLastPath()).filename().string());
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"2026-03-05_09-04-02-1.jpg", "2026-03-05_09-04-02-2.jpg",
                                        "2026-03-05_09-04-03.jpg", "2026-03-05_09-04-03-1.jpg",
                                        "2026-03-05_09-04-02-3.jpg"}));
    const std::string strEarlier = "earlier";
    EXPECT_EQ(ReadFileBytes(m_dir / "2026-03-05_09-04-02.jpg"),
              Bytes(strEarlier.begin(), strEarlier.end()));
    for (const std::string& strName : paths) {
        EXPECT_EQ(ReadFileBytes(m_dir / strName), frame) << strName;
    }
}

// A folder that cannot take the file is reported with the full path; the number is used up.
TEST_F(FrameStoreTest, ReportsAFileThatCannotBeCreated) {
    fs::remove_all(m_dir);  // even root cannot create a file there
    const Bytes frame = MakeFrame(32, 0x22);
    const Outcome failed = Save(m_store, frame);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.strLine.find((m_dir / "Moravik_0.jpg").string()), std::string::npos)
        << failed.strLine;
    EXPECT_NE(failed.strLine.find(std::strerror(ENOENT)), std::string::npos) << failed.strLine;
    EXPECT_EQ(failed.nSystemCode, ENOENT);
    fs::create_directory(m_dir);
    ASSERT_TRUE(Save(m_store, frame));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"), frame);
    EXPECT_FALSE(fs::exists(m_dir / "Moravik_0.jpg"));
}

// The program's own folder inside the user's is made by the first save into it, and only its
// last part: a parent that has gone, or another folder that is missing, is the save's error.
TEST_F(FrameStoreTest, MakesItsOwnFolderAtTheFirstSaveAndNothingElse) {
    struct Case {
        const char* pszName;
        fs::path own;     // the folder the store may make
        fs::path folder;  // where the pictures go
        bool bSaved;
    };
    const fs::path parent = m_dir / "Pictures";
    fs::create_directory(parent);
    const std::vector<Case> cases = {
        {"own folder missing", parent / "Moravik_BT", parent / "Moravik_BT", true},
        {"own folder there", parent, parent, true},
        {"parent gone", m_dir / "Gone" / "Moravik_BT", m_dir / "Gone" / "Moravik_BT", false},
        {"another folder", parent / "Moravik_BT", parent / "Other", false},
    };
    const Bytes frame = MakeFrame(64, 0x44);
    for (const Case& c : cases) {
        CFrameStore store(c.folder);
        store.MakeWhenMissing(c.own);
        const Outcome saved = Save(store, frame);
        EXPECT_EQ(static_cast<bool>(saved), c.bSaved) << c.pszName << ": " << saved.strLine;
        if (saved) {
            EXPECT_EQ(ReadFileBytes(c.folder / "Moravik_0.jpg"), frame) << c.pszName;
        } else {
            EXPECT_EQ(saved.nSystemCode, ENOENT) << c.pszName;
            EXPECT_FALSE(fs::exists(c.folder)) << c.pszName;
            EXPECT_FALSE(fs::exists(c.folder.parent_path()) && c.folder.parent_path() != parent)
                << c.pszName;
        }
    }
}

// A file size limit makes the write stop short, as a full disk does: the error names the file
// and the cause, and the cut file is removed, so nothing in the folder looks like a picture.
TEST_F(FrameStoreTest, ShortWriteRaisesWithPathAndRemovesThePartialFile) {
    const Bytes frame = MakeFrame(5000, 0x33);
    Outcome failed;
    {
        const CFileSizeLimit limit(1000);
        if (!limit.IsInForce()) {
            GTEST_SKIP() << "this system cannot limit the size of a file";
        }
        failed = Save(m_store, frame);
    }

    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.strLine, "Cannot save the image \"" + (m_dir / "Moravik_0.jpg").string() +
                                  "\": " + std::strerror(EFBIG));
    EXPECT_EQ(failed.nSystemCode, EFBIG);
    EXPECT_FALSE(fs::exists(m_dir / "Moravik_0.jpg"));
    ASSERT_TRUE(Save(m_store, frame));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"), frame);
    EXPECT_FALSE(fs::exists(m_dir / "Moravik_0.jpg"));
}

}  // namespace
