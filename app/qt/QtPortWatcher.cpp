#include "app/qt/QtPortWatcher.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace {
// Long enough for udev to finish with one device, short enough to feel at once.
constexpr int QUIET_MS = 250;
}  // namespace

CQtPortWatcher::CQtPortWatcher(QObject* pParent)
    : QObject(pParent), m_pWatcher(new QFileSystemWatcher(this)), m_pQuiet(new QTimer(this)) {
    m_pQuiet->setSingleShot(true);
    m_pQuiet->setInterval(QUIET_MS);
    connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, m_pQuiet,
            qOverload<>(&QTimer::start));
    connect(m_pQuiet, &QTimer::timeout, this, &CQtPortWatcher::PortsMayHaveChanged);
}

bool CQtPortWatcher::Watch(const QString& strFolder) {
    return m_pWatcher->addPath(strFolder);
}
