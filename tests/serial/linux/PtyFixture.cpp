/*
 * Points a temporary device root at a pseudo-terminal's slave, scans it, and keeps the single
 * entry found in m_port, from which the absent neighbour is derived. SetUp must therefore run
 * first; the rate and the waiting bytes are read through the slave descriptor.
 */
#include "PtyFixture.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/OutcomeAssert.h"

void CPtyPortLine::SetUp() {
    // The link must exist before Scan, which lists what it finds.
    m_root.Link(m_line.SlavePath());
    m_pList = std::make_unique<CSerialPortList>(m_root.Path());
    ASSERT_TRUE(Succeeded(m_pList->Scan()));
    ASSERT_EQ(m_pList->GetPresent().size(), 1u);
    m_port = m_pList->GetPresent()[0];
    ASSERT_EQ(m_port.strText, "COM1 (ttyUSB0)");
}

SerialPortEntry CPtyPortLine::AbsentPort() const {
    const std::string strDevice =
        (std::filesystem::path(m_port.strDevice).parent_path() / "ttyUSB1").string();
    return {2, "ttyUSB1", strDevice, "COM2 (ttyUSB1)"};
}

Outcome CPtyPortLine::AbsentPortFailure() const {
    return Outcome::Failed(
        AbsentPort().strDevice + ": the device is not there (" + std::strerror(ENOENT) + ")",
        ENOENT);
}

std::uint32_t CPtyPortLine::LineRate() const {
    termios2 t{};
    EXPECT_EQ(::ioctl(m_nSlave, TCGETS2, &t), 0);
    EXPECT_EQ(t.c_ispeed, t.c_ospeed) << "input and output run at different rates";
    return t.c_ospeed;
}

std::size_t CPtyPortLine::WaitingOnLine() const {
    // FIONREAD counts bytes that have reached the slave and are still unread; it takes none of
    // them.
    int nWaiting = 0;
    EXPECT_EQ(::ioctl(m_nSlave, FIONREAD, &nWaiting), 0);
    return static_cast<std::size_t>(nWaiting);
}
