// What a line does alike on every platform; the rest is in its platform's file.
#include "serial/PortLine.h"

#include "serial/NotifyTarget.h"
#include "serial/ReceiveQueue.h"

void CPortLine::ReportLoss(const Outcome& failure, std::int32_t nPort) {
    if (m_bLossReported.exchange(true)) {
        return;
    }
    m_queue.Fail(failure);
    m_notify.PostFailure(nPort);
}
