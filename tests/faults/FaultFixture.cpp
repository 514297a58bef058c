/*
 * Builds a fresh viewer for each test on a pseudo-terminal and a temporary folder, opens the port
 * through the dialog's own messages, and takes it all down again. Clicks reach the dialog
 * directly, while what the port posts and the timers' ticks arrive only while PumpUntil or PumpFor
 * runs the host's loop. So a test acts, pumps until the effect shows, and then compares the folder
 * on disk by SavedNames and FileHolds.
 */
#include "FaultFixture.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "res/Strings.h"
#include "serial/CnComm.h"
#include "support/OutcomeAssert.h"

namespace fs = std::filesystem;

namespace {

// "Moravik_12.jpg" gives 12; any other name gives -1.
long ImageNumber(const std::string& strName) {
    const std::string strPrefix = "Moravik_";
    const std::string strSuffix = ".jpg";
    // The <= asks for at least one digit: "Moravik_.jpg" is 8 + 4 = 12 characters long and is
    // refused here, so stol never meets an empty string.
    if (strName.size() <= strPrefix.size() + strSuffix.size() || !strName.starts_with(strPrefix) ||
        !strName.ends_with(strSuffix)) {
        return -1;
    }
    const std::string strDigits =
        strName.substr(strPrefix.size(), strName.size() - strPrefix.size() - strSuffix.size());
    // stol alone would take "-5" or stop quietly at the letter in "12a".
    if (!std::all_of(strDigits.begin(), strDigits.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::stol(strDigits);
}

}  // namespace

void FaultTest::SetUp() {
    m_pWork = std::make_unique<CTempDir>("work");
    m_pLine = std::make_unique<CPtyLine>();
    // The link has to be there before Scan reads the root.
    Relink(*m_pLine);
    m_pList = std::make_unique<CSerialPortList>(m_root.Path());
    ASSERT_TRUE(Succeeded(m_pList->Scan()));
    m_pStore = std::make_unique<CFrameStore>(m_pWork->Path());
    auto pPort = std::make_unique<CnComm>();
    // Kept before the move below gives the port to the controller; good only while the controller
    // lives.
    m_pPort = pPort.get();
    m_pRecording = std::make_unique<CRecordingSink>(m_recorder, ERecordScope::Video, *m_pStore);
    m_pController = std::make_unique<CCaptureController>(std::move(pPort));
    m_pController->AddSink(m_preview);
    m_pController->AddSink(*m_pStore);
    m_pController->AddSink(*m_pRecording);
    m_pPictures =
        std::make_unique<CPictureFolder>(m_settings, *m_pStore, m_pWork->Path(), std::nullopt);
    m_pDlg =
        std::make_unique<CMoravik_BTDlg>(m_host, *m_pController, *m_pRecording, *m_pList, m_rates,
                                         *m_pPictures, m_record, m_share, m_shareChoice);
    // Returns at once, since the host's RunModal just delivers InitDialog. It also gives the host
    // the handler that Pump delivers to, so no pumping before this.
    m_pDlg->DoModal();
    ASSERT_EQ(m_host.GetEntries(), std::vector<std::string>{"COM1 (ttyUSB0)"});
    m_pDlg->OnMessage(EDialogMessage::PortPicked, 0);
    Click(EDialogMessage::ClickedOpen);
    ASSERT_TRUE(PumpUntil([&] { return m_pController->IsOpen(); }, std::chrono::seconds(10)));
    ASSERT_EQ(m_host.GetOpenCaption(), STR_CLOSE);
    ASSERT_TRUE(m_host.GetBoxes().empty());
}

// GoogleTest calls this even after a failed ASSERT in SetUp, so the pointers may still be null.
void FaultTest::TearDown() {
    m_pDlg.reset();  // closes the port before the line goes
    m_pController.reset();
    m_pPort = nullptr;
    m_pLine.reset();
    m_pWork.reset();
}

void FaultTest::Click(EDialogMessage message) {
    // Handled before this returns, without the queue. SetVideoTick must come first, as the tick is
    // read here.
    m_pDlg->OnMessage(message, m_host.ClickParam(message));
}

bool FaultTest::PumpUntil(const std::function<bool()>& bDone, std::chrono::milliseconds limit) {
    return m_host.Pump(bDone, limit);
}

void FaultTest::PumpFor(std::chrono::milliseconds time) {
    m_host.Pump([] { return false; }, time);
}

void FaultTest::Relink(const CPtyLine& line) {
    m_root.Link(line.SlavePath());
}

void FaultTest::LinkNowhere() {
    m_root.Link(m_root.Path() + "/dev/gone");
}

std::vector<std::string> FaultTest::SavedNames() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_pWork->Path())) {
        names.push_back(entry.path().filename().string());
    }
    // Number order; names that are not images sort first, so they show in a failure.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // As text, "Moravik_10.jpg" would come before "Moravik_2.jpg". The name settles ties, such
        // as 7 and 07, or two names that both give -1.
        return ImageNumber(a) < ImageNumber(b) || (ImageNumber(a) == ImageNumber(b) && a < b);
    });
    return names;
}

::testing::AssertionResult FaultTest::FileHolds(const std::string& strName,
                                                const Bytes& expected) const {
    const fs::path path = m_pWork->Path() / strName;
    if (!fs::is_regular_file(path)) {
        return ::testing::AssertionFailure() << strName << " is no file";
    }
    const Bytes actual = ReadFileBytes(path);
    // Stops at the shorter end, so the sizes must be compared too: 3 right bytes of 5 reach
    // actual.end() and are reported as differing from byte 3.
    const auto mismatch =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (actual.size() == expected.size() && mismatch.first == actual.end()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << strName << " has " << actual.size() << " bytes, " << expected.size()
           << " expected; they differ from byte " << (mismatch.first - actual.begin());
}
