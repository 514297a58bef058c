// Tells the window when the machine's serial ports may have changed.
#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

// Watches the folder where the ports' device files come and go (/dev, or a test's own). One
// device brings a burst of changes (its node, the links and permissions udev adds), so the
// change is told once the folder has been quiet for a moment. Window thread only.
class CQtPortWatcher : public QObject {
    Q_OBJECT

public:
    explicit CQtPortWatcher(QObject* pParent = nullptr);

    // Starts watching strFolder. False when the system refuses the watch (a missing folder, no
    // inotify watch left): nothing is told then.
    bool Watch(const QString& strFolder);

signals:
    void PortsMayHaveChanged();

private:
    QFileSystemWatcher* m_pWatcher;
    QTimer* m_pQuiet;
};
