#include "serial/linux/LineErrors.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace {

bool ReadCounts(int nFd, LineErrorCounts* pCounts) {
    serial_icounter_struct counts{};
    if (::ioctl(nFd, TIOCGICOUNT, &counts) != 0) {
        return false;
    }
    *pCounts = LineErrorCounts{counts.frame, counts.overrun, counts.parity, counts.brk,
                               counts.buf_overrun};
    return true;
}

}  // namespace

void CLineErrors::Start(int nFd) {
    m_bCounted = ReadCounts(nFd, &m_last);
}

// A driver that stops answering mid-way (the device went) says nothing here: the read that
// follows tells of that.
bool CLineErrors::Rose(int nFd) {
    LineErrorCounts now;
    if (!m_bCounted || !ReadCounts(nFd, &now)) {
        return false;
    }
    const bool bRose = AnyRose(m_last, now);
    m_last = now;
    return bRose;
}

// Counts that wrap or start again (a driver reset) are no error of this line's: only a rise is.
bool CLineErrors::AnyRose(const LineErrorCounts& before, const LineErrorCounts& now) {
    return now.nFrame > before.nFrame || now.nOverrun > before.nOverrun ||
           now.nParity > before.nParity || now.nBreak > before.nBreak ||
           now.nBufferOverrun > before.nBufferOverrun;
}
