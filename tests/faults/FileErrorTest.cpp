// Files that cannot be written: a full disk cuts a save short, a vanished folder refuses the
// create. Either way the error box names the file, no cut picture is left, the rest of the
// stream is kept, and the viewer goes on.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FaultFixture.h"
#include "capture/CameraProtocol.h"
#include "capture/FrameAssembler.h"
#include "capture/FrameStore.h"
#include "support/FileSizeLimit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every file of the process may grow to FILE_LIMIT bytes; a write past it is cut short, which
// is what a full disk does to the store.
class FullDiskTest : public FaultTest {
protected:
    static constexpr std::uint64_t FILE_LIMIT = 50000;

    void SetUp() override {
        FaultTest::SetUp();
        m_pLimit = std::make_unique<CFileSizeLimit>(FILE_LIMIT);
        ASSERT_TRUE(m_pLimit->IsInForce());
    }
    void TearDown() override {
        m_pLimit.reset();
        FaultTest::TearDown();
    }

    // The camera's side of video mode: one request must come for each image.
    void ExpectRequest() { EXPECT_EQ(m_pLine->Read(1, 5s), Bytes{CMD_CAPTURE}); }

private:
    std::unique_ptr<CFileSizeLimit> m_pLimit;
};

}  // namespace

TEST_F(FullDiskTest, ShortWriteShowsTheBoxRemovesThePartialFileAndStopsTheVideoChain) {
    const Bytes small = MakeFrame(10000, 1);
    const Bytes large = MakeFrame(FILE_LIMIT * 2, 2);
    const Bytes afterwards = MakeFrame(10000, 3);

    m_host.SetVideoTick(true);
    Click(EDialogMessage::ClickedVideo);
    ExpectRequest();
    ASSERT_TRUE(m_pLine->Write(small));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == 1; }));
    ExpectRequest();

    ASSERT_TRUE(m_pLine->Write(large));
    ASSERT_TRUE(PumpUntil([&] { return !m_host.GetBoxes().empty(); }));
    const std::string strPath = WorkDir() + "/" + CFrameStore::FileName(1);
    ASSERT_EQ(m_host.GetBoxes().size(), 1u);
    EXPECT_EQ(m_host.GetBoxes()[0].icon, EMessageIcon::Stop);
    EXPECT_NE(m_host.GetBoxes()[0].strText.find("\"" + strPath + "\""), std::string::npos)
        << m_host.GetBoxes()[0].strText;
    EXPECT_NE(m_host.GetBoxes()[0].strText.find(std::strerror(EFBIG)), std::string::npos)
        << m_host.GetBoxes()[0].strText;
    // The cut image is gone; its number stays used up.
    EXPECT_FALSE(fs::exists(fs::path(WorkDir()) / CFrameStore::FileName(1)));
    // Video stays ticked, but no request follows the image that was not saved.
    PumpFor(300ms);
    EXPECT_TRUE(m_pLine->Read(1, 500ms).empty());
    EXPECT_TRUE(m_pController->IsVideo());

    // Snapshot starts the chain again.
    Click(EDialogMessage::ClickedSnapshot);
    ExpectRequest();
    ASSERT_TRUE(m_pLine->Write(afterwards));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == 3; }));
    ExpectRequest();

    EXPECT_EQ(m_host.GetBoxes().size(), 1u);
    ASSERT_EQ(SavedNames(),
              (std::vector<std::string>{CFrameStore::FileName(0), CFrameStore::FileName(2)}));
    EXPECT_TRUE(FileHolds(CFrameStore::FileName(0), small));
    EXPECT_TRUE(FileHolds(CFrameStore::FileName(2), afterwards));
}

// The viewer's folder is removed under it (root writes anywhere, so permissions cannot refuse
// it). The image that meets the gone folder is lost with a box; the one behind it in the same
// stream waits in the queue and is saved once the folder is there again.
TEST_F(FaultTest, VanishedFolderShowsTheBoxAndLosesNothingElse) {
    const Bytes refused = MakeFrame(8000, 1);
    const Bytes queued = MakeFrame(9000, 2);
    const Bytes later = MakeFrame(7000, 3);
    fs::remove_all(WorkDir());

    Bytes stream = refused;
    Append(stream, queued);
    ASSERT_TRUE(m_pLine->Write(stream));
    ASSERT_TRUE(PumpUntil([&] { return !m_host.GetBoxes().empty(); }));
    // The folder is back before any later notification, so the queued image has somewhere to go.
    fs::create_directory(WorkDir());
    ASSERT_EQ(m_host.GetBoxes().size(), 1u);
    EXPECT_EQ(m_host.GetBoxes()[0].icon, EMessageIcon::Stop);
    EXPECT_NE(m_host.GetBoxes()[0].strText.find(CFrameStore::FileName(0)), std::string::npos)
        << m_host.GetBoxes()[0].strText;
    EXPECT_NE(m_host.GetBoxes()[0].strText.find(std::strerror(ENOENT)), std::string::npos)
        << m_host.GetBoxes()[0].strText;

    Click(EDialogMessage::ClickedSnapshot);
    EXPECT_EQ(m_pLine->Read(1, 5s), Bytes{CMD_CAPTURE});
    ASSERT_TRUE(m_pLine->Write(later));
    ASSERT_TRUE(PumpUntil([&] { return m_host.GetShownCount() == 3; }));

    EXPECT_EQ(m_host.GetBoxes().size(), 1u);
    // The refused image used up its number.
    ASSERT_EQ(SavedNames(),
              (std::vector<std::string>{CFrameStore::FileName(1), CFrameStore::FileName(2)}));
    EXPECT_TRUE(FileHolds(CFrameStore::FileName(1), queued));
    EXPECT_TRUE(FileHolds(CFrameStore::FileName(2), later));
}
