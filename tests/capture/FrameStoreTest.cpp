#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/FileError.h"
#include "capture/FrameStore.h"
#include "support/FileSizeLimit.h"
#include "support/RemovedDirectory.h"
#include "support/TempWorkDir.h"
#include "support/TestFrames.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& strContent) {
    std::ofstream(path, std::ios::binary) << strContent;
}

class FrameStoreTest : public testing::Test {
protected:
    CTempWorkDir m_workDir{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path& m_dir = m_workDir.Path();
    CFrameStore m_store;
};

TEST_F(FrameStoreTest, NumbersFilesFromZeroAndKeepsBytes) {
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < 11; ++i) {
        frames.push_back(MakeFrame(10 + i * 1000, static_cast<std::uint8_t>(i)));
        EXPECT_TRUE(m_store.SaveFrame(frames.back().data(),
                                      static_cast<std::int32_t>(frames.back().size())));
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(ReadFileBytes(m_dir / ("Moravik_" + std::to_string(i) + ".jpg")), frames[i]) << i;
    }
    EXPECT_FALSE(fs::exists(m_dir / "Moravik_11.jpg"));
}

// Pictures of an earlier run are kept; counting goes on after the names that are taken.
TEST_F(FrameStoreTest, NeverReplacesAnExistingFile) {
    WriteFile(m_dir / "Moravik_0.jpg", "earlier run");
    WriteFile(m_dir / "Moravik_1.jpg", "earlier run too");
    fs::create_directory(m_dir / "Moravik_3.jpg");
    const Bytes frame = MakeFrame(64, 0x11);
    for (int i = 0; i < 2; ++i) {
        m_store.SaveFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
    }
    const std::string strEarlier = "earlier run";
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_0.jpg"), Bytes(strEarlier.begin(), strEarlier.end()));
    EXPECT_EQ(fs::file_size(m_dir / "Moravik_1.jpg"), 15u);
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_2.jpg"), frame);
    EXPECT_TRUE(fs::is_directory(m_dir / "Moravik_3.jpg"));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_4.jpg"), frame);
}

// A folder that cannot take the file is reported with the full path; the number is used up.
TEST_F(FrameStoreTest, ReportsAFileThatCannotBeCreated) {
    if (!EnterRemovedDirectory(m_dir)) {  // even root cannot create a file there
        GTEST_SKIP() << "the working directory cannot be removed on this system";
    }
    const Bytes frame = MakeFrame(32, 0x22);
    try {
        m_store.SaveFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
        FAIL() << "no error raised";
    } catch (const CFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Moravik_0.jpg"), std::string::npos) << e.what();
        EXPECT_EQ(e.GetCause(), std::strerror(ENOENT));
    }
    fs::current_path(m_dir);
    m_store.SaveFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"), frame);
    EXPECT_FALSE(fs::exists(m_dir / "Moravik_0.jpg"));
}

// A file size limit makes the write stop short, as a full disk does: the error names the file
// and the cause, and the truncated file stays.
TEST_F(FrameStoreTest, ShortWriteRaisesWithPathAndLeavesTruncatedFile) {
    const Bytes frame = MakeFrame(5000, 0x33);
    std::string strWhat;
    std::string strPath;
    {
        const CFileSizeLimit limit(1000);
        if (!limit.IsInForce()) {
            GTEST_SKIP() << "this system cannot limit the size of a file";
        }
        try {
            m_store.SaveFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
        } catch (const CFileError& e) {
            strWhat = e.what();
            strPath = e.GetPath();
        }
    }

    EXPECT_EQ(fs::path(strPath), m_dir / "Moravik_0.jpg");
    EXPECT_NE(strWhat.find(std::strerror(EFBIG)), std::string::npos) << strWhat;
    EXPECT_EQ(fs::file_size(m_dir / "Moravik_0.jpg"), 1000u);
    m_store.SaveFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
    EXPECT_EQ(ReadFileBytes(m_dir / "Moravik_1.jpg"), frame);
}

}  // namespace
