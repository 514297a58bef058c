/*
 * Turns logind's PrepareForSleep signal into two callbacks, keeping a file descriptor as the delay
 * lock in between. Watch connects the signal, then asks for the first lock; the reply comes later
 * through the event loop, so m_lock stays invalid until then. Each sleep gives the descriptor up,
 * and each wake asks for another.
 */
#include "app/qt/SleepWatch.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <utility>

namespace {

const QString LOGIND = QStringLiteral("org.freedesktop.login1");
const QString LOGIND_PATH = QStringLiteral("/org/freedesktop/login1");
const QString LOGIND_MANAGER = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int CALL_TIMEOUT_MS = 5000;

}  // namespace

CSleepWatch::CSleepWatch(QDBusConnection bus, std::function<void()> onSleep,
                         std::function<void()> onWake, QObject* pParent)
    : QObject(pParent),
      m_bus(std::move(bus)),
      m_onSleep(std::move(onSleep)),
      m_onWake(std::move(onWake)) {}

bool CSleepWatch::Watch() {
    // Order matters: the null test guards the call through interface(), and a failed query reads
    // as false, like an absent service.
    if (!m_bus.isConnected() || m_bus.interface() == nullptr ||
        !m_bus.interface()->isServiceRegistered(LOGIND).value()) {
        return false;
    }
    // The slot is found by its text at run time, so renaming it or changing its parameter still
    // compiles but makes this connect fail.
    if (!m_bus.connect(LOGIND, LOGIND_PATH, LOGIND_MANAGER, QStringLiteral("PrepareForSleep"), this,
                       SLOT(OnPrepareForSleep(bool)))) {
        return false;
    }
    TakeLock();
    return true;
}

// Asked without waiting, so neither the start nor waking waits on logind.
void CSleepWatch::TakeLock() {
    QDBusMessage call = QDBusMessage::createMethodCall(LOGIND, LOGIND_PATH, LOGIND_MANAGER,
                                                       QStringLiteral("Inhibit"));
    // Inhibit takes these by position: what, who, why, mode.
    call << QStringLiteral("sleep") << QStringLiteral("Moravik_BT")
         << QStringLiteral("Lets the camera's port go and brings the film to disk")
         << QStringLiteral("delay");
    auto* pWatcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CALL_TIMEOUT_MS), this);
    connect(pWatcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* pDone) {
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *pDone;
                // Refused (a policy that forbids delay locks): sleep is then heard, not delayed.
                m_lock = reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
                // Deleted later because the watcher is still emitting finished here.
                pDone->deleteLater();
            });
}

// The lock goes once the port is let go: logind then sleeps without waiting out its delay.
void CSleepWatch::OnPrepareForSleep(bool bSleeping) {
    if (bSleeping) {
        // Must finish its work before returning, as the next line releases the lock.
        m_onSleep();
        m_lock = QDBusUnixFileDescriptor();
        return;
    }
    m_onWake();
    TakeLock();
}
