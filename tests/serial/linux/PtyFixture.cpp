#include "PtyFixture.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include "support/OutcomeAssert.h"

void PtyTest::SetUp() {
    m_root.Link(m_line.SlavePath());
    m_pList = std::make_unique<CSerialPortList>(m_root.Path());
    ASSERT_TRUE(Succeeded(m_pList->Scan()));
    ASSERT_EQ(m_pList->GetPresent().size(), 1u);
    ASSERT_EQ(m_pList->GetPresent()[0].nPort, 1);
}

void PtyTest::WriteMaster(const std::vector<std::uint8_t>& data) {
    // errno is the failed write's, or EAGAIN when the port took nothing for the whole stall.
    ASSERT_TRUE(m_line.Write(data)) << "write to master: " << std::strerror(errno);
}

void PtyTest::OpenWithThreeBytesAnnounced(CnComm& port, CRecordingNotify& notify) {
    port.SetNotify(&notify);
    ASSERT_TRUE(port.Open(1));
    WriteMaster({1, 2, 3});
    ASSERT_TRUE(notify.WaitForPosts(1, std::chrono::milliseconds(2000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the reader is back in poll()
}
