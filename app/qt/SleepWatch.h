// Hears from logind that the computer is about to sleep, and that it woke.
#pragma once

#include <QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <functional>

// logind announces sleep on the system bus (PrepareForSleep), but waits for nobody unless asked:
// the watch holds a delay lock, so the port is let go and the film brought to disk before the
// machine sleeps, and hands it back once told, taking a new one on waking. Where no logind
// answers (no system bus, another init), nothing is heard: the reader's loss of the link after
// waking then stands for it. The GUI thread only.
class CSleepWatch : public QObject {
    Q_OBJECT

public:
    // onSleep runs before the sleep, onWake after it.
    CSleepWatch(QDBusConnection bus, std::function<void()> onSleep, std::function<void()> onWake,
                QObject* pParent = nullptr);

    // Begins to listen and asks for the first lock. False when no logind is on the bus.
    bool Watch();
    // A delay lock is held now.
    bool IsHoldingLock() const { return m_lock.isValid(); }

private slots:
    void OnPrepareForSleep(bool bSleeping);

private:
    void TakeLock();

    QDBusConnection m_bus;
    std::function<void()> m_onSleep;
    std::function<void()> m_onWake;
    QDBusUnixFileDescriptor m_lock;  // closing it lets the sleep go on
};
