// The Qt window keeps the contract of a front end's thread.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/qt/QtDialogHost.h"
#include "support/CaptureThreadContract.h"
#include "support/DialogHostDriver.h"

// Outside an anonymous namespace: the type names the tests in the test list.
class CQtHostDriver : public CDialogHostDriver {
public:
    CQtHostDriver() : CDialogHostDriver(m_host) {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    }

protected:
    void StartPolling() override { m_poll.start(); }

private:
    CQtDialogHost m_host;
    QTimer m_poll;
};

INSTANTIATE_TYPED_TEST_SUITE_P(QtDialogHost, CaptureThreadContract, CQtHostDriver);
