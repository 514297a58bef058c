#include "support/linux/PtyLine.h"

#include "support/linux/LineIo.h"

namespace {
// A viewer that takes nothing for this long is stuck; the camera gives up rather than hang.
constexpr auto STALL_LIMIT = std::chrono::seconds(30);
}  // namespace

CPtyLine::CPtyLine(ESlave eSlave) {
    if (eSlave == ESlave::Released) {
        m_pty.CloseSlave();
    }
}

bool CPtyLine::Write(const Bytes& data) {
    return m_pty.Master() >= 0 && WriteAllBytes(m_pty.Master(), data, STALL_LIMIT);
}

Bytes CPtyLine::Read(std::size_t nCount, std::chrono::milliseconds limit) {
    if (m_pty.Master() < 0) {
        return {};
    }
    return ReadBytes(m_pty.Master(), nCount, limit, EHangUp::Wait);
}
