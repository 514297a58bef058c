/*
 * Puts a pseudo-terminal behind a temporary root, where dev/ttyUSB0 links to the slave, and scans
 * that root into a port list. The order in SetUp matters: the link needs the slave's path, and the
 * scan needs the link. The master is non-blocking, so WriteMaster and ReadMaster wait in poll.
 */
#include "PtyFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

CTempDir::CTempDir() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "moravik_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string then holds the real path.
    if (::mkdtemp(strTemplate.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    m_strPath = strTemplate;
}

CTempDir::~CTempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor. Links
    // are removed, not followed, so the terminal device stays untouched.
    std::filesystem::remove_all(m_strPath, ec);
}

void PtyTest::SetUp() {
    char szName[256] = {};
    ASSERT_EQ(::openpty(&m_nMaster, &m_nSlave, szName, nullptr, nullptr), 0)
        << std::strerror(errno);
    m_strSlavePath = szName;
    ASSERT_EQ(::fcntl(m_nMaster, F_SETFL, ::fcntl(m_nMaster, F_GETFL) | O_NONBLOCK), 0);
    m_pRoot = std::make_unique<CTempDir>();
    std::filesystem::create_directory(m_pRoot->Path() + "/dev");
    ASSERT_EQ(::symlink(m_strSlavePath.c_str(), (m_pRoot->Path() + "/dev/ttyUSB0").c_str()), 0);
    m_pList = std::make_unique<CSerialPortList>(m_pRoot->Path());
    std::string strError;
    ASSERT_TRUE(m_pList->Scan(&strError)) << strError;
    ASSERT_EQ(m_pList->GetPresent().size(), 1u);
    ASSERT_EQ(m_pList->GetPresent()[0].nPort, 1);
}

void PtyTest::TearDown() {
    CloseMaster();
    // TearDown runs even when SetUp failed, so the slave may never have been opened.
    if (m_nSlave >= 0) {
        ::close(m_nSlave);
    }
}

void PtyTest::CloseMaster() {
    if (m_nMaster >= 0) {
        ::close(m_nMaster);
        // Lets a test close the master early, as TearDown calls this again.
        m_nMaster = -1;
    }
}

void PtyTest::WriteMaster(const std::vector<std::uint8_t>& data) {
    std::size_t nDone = 0;
    while (nDone < data.size()) {
        const ssize_t n = ::write(m_nMaster, data.data() + nDone, data.size() - nDone);
        if (n > 0) {
            nDone += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd fd{m_nMaster, POLLOUT, 0};
            ::poll(&fd, 1, 100);
        } else {
            // FAIL returns from this function only; the calling test runs on unless it checks for
            // the failure.
            FAIL() << "write to master: " << std::strerror(errno);
        }
    }
}

std::vector<std::uint8_t> PtyTest::ReadMaster(std::size_t nCount, std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t buffer[4096];
    while (result.size() < nCount && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{m_nMaster, POLLIN, 0};
        if (::poll(&fd, 1, 10) <= 0) {
            continue;
        }
        // Reads whatever fits the buffer, so the result can exceed nCount: asked for 1 with 10
        // waiting, it may return all 10.
        const ssize_t n = ::read(m_nMaster, buffer, sizeof buffer);
        if (n > 0) {
            result.insert(result.end(), buffer, buffer + n);
        }
    }
    return result;
}
