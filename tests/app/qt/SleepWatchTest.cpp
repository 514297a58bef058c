// logind's word that the computer sleeps and woke, through a bus of the test's own and a
// stand-in logind on it: the delay lock is held until the port is let go, and taken again.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtDBus/QDBusVirtualObject>
#include <mutex>
#include <string>
#include <vector>

#include "app/qt/SleepWatch.h"

namespace {

constexpr int WAIT_MS = 10000;
const QString LOGIND_PATH = QStringLiteral("/org/freedesktop/login1");

// Hands out each delay lock as the write end of a pipe and keeps the read end: once every
// holder has closed the lock, the read end sees the pipe's end.
class CFakeLogind : public QDBusVirtualObject {
public:
    ~CFakeLogind() override {
        for (const int fd : m_readEnds) {
            ::close(fd);
        }
    }
    QString introspect(const QString& /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Inhibit")) {
            return false;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            return false;
        }
        const QDBusUnixFileDescriptor lock(fds[1]);  // a copy of its own
        ::close(fds[1]);
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_readEnds.push_back(fds[0]);
            QStringList args;
            for (const QVariant& arg : message.arguments()) {
                args << arg.toString();
            }
            m_asked.push_back(args.join(QStringLiteral(",")).toStdString());
        }
        connection.send(message.createReply(QVariant::fromValue(lock)));
        return true;
    }
    std::vector<std::string> Asked() {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_asked;
    }
    // The nth lock handed out is still held by someone.
    bool IsHeld(std::size_t n) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (n >= m_readEnds.size()) {
            return false;
        }
        pollfd end{m_readEnds[n], POLLIN, 0};
        return ::poll(&end, 1, 0) == 0;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_readEnds;
    std::vector<std::string> m_asked;
};

// A bus daemon of the test's own, ended with the test.
class CPrivateBus {
public:
    CPrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(WAIT_MS) && m_daemon.waitForReadyRead(WAIT_MS)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    ~CPrivateBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(WAIT_MS);
    }
    const QString& Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

void Announce(QDBusConnection& bus, bool bSleeping) {
    QDBusMessage signal =
        QDBusMessage::createSignal(LOGIND_PATH, QStringLiteral("org.freedesktop.login1.Manager"),
                                   QStringLiteral("PrepareForSleep"));
    signal << bSleeping;
    ASSERT_TRUE(bus.send(signal));
}

TEST(SleepWatchTest, TheLockIsHeldUntilThePortIsLetGoAndTakenAgainOnWaking) {
    const CPrivateBus daemon;
    ASSERT_FALSE(daemon.Address().isEmpty()) << "dbus-daemon did not start (tools/setup-debian.sh)";
    QDBusConnection watchBus = QDBusConnection::connectToBus(daemon.Address(), "watch");
    ASSERT_TRUE(watchBus.isConnected());
    CSleepWatch absent(
        watchBus, [] {}, [] {});
    EXPECT_FALSE(absent.Watch()) << "no logind on the bus yet";

    // The stand-in answers on a thread of its own, as logind is a process of its own.
    QThread logindThread;
    logindThread.start();
    CFakeLogind logind;
    logind.moveToThread(&logindThread);
    QDBusConnection logindBus = QDBusConnection::connectToBus(daemon.Address(), "logind");
    ASSERT_TRUE(logindBus.registerVirtualObject(LOGIND_PATH, &logind));
    ASSERT_TRUE(logindBus.registerService(QStringLiteral("org.freedesktop.login1")));

    int nSleeps = 0;
    int nWakes = 0;
    bool bHeldWhileLettingGo = false;
    CSleepWatch watch(
        watchBus,
        [&] {
            ++nSleeps;
            bHeldWhileLettingGo = logind.IsHeld(0);
        },
        [&] { ++nWakes; });
    ASSERT_TRUE(watch.Watch());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.IsHoldingLock(); }, WAIT_MS));
    EXPECT_EQ(logind.Asked(),
              (std::vector<std::string>{
                  "sleep,Moravik_BT,Lets the camera's port go and brings the film to disk,delay"}));
    EXPECT_TRUE(logind.IsHeld(0));

    Announce(logindBus, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nSleeps == 1; }, WAIT_MS));
    EXPECT_TRUE(bHeldWhileLettingGo) << "the sleep was not held up for the port";
    EXPECT_FALSE(logind.IsHeld(0)) << "the lock was kept after the port was let go";
    EXPECT_EQ(nWakes, 0);

    Announce(logindBus, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nWakes == 1 && logind.IsHeld(1); }, WAIT_MS));
    EXPECT_EQ(nSleeps, 1);

    logindBus.unregisterObject(LOGIND_PATH);
    logindThread.quit();
    logindThread.wait();
    QDBusConnection::disconnectFromBus("watch");
    QDBusConnection::disconnectFromBus("logind");
}

}  // namespace
