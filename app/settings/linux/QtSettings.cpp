#include "app/settings/linux/QtSettings.h"

#include <QFile>
#include <QStandardPaths>
#include <QVariant>

namespace {
QString Key(const std::string& strGroup, const std::string& strName) {
    return QString::fromStdString(strGroup) + QLatin1Char('/') + QString::fromStdString(strName);
}
}  // namespace

// The folder is looked up afresh, so it follows XDG_CONFIG_HOME as the environment has it now.
QString CQtSettings::DefaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Moravik_BT/Moravik_BT.conf");
}

CQtSettings::CQtSettings(const QString& strFile) : m_settings(strFile, QSettings::IniFormat) {}

// A value the file holds as anything but text (a hand-edited @Variant) is no text.
std::optional<std::string> CQtSettings::Read(const std::string& strGroup,
                                             const std::string& strName) {
    const QVariant value = m_settings.value(Key(strGroup, strName));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

Outcome CQtSettings::Write(const std::string& strGroup, const std::string& strName,
                           const std::string& strValue) {
    m_settings.setValue(Key(strGroup, strName), QString::fromStdString(strValue));
    m_settings.sync();
    if (m_settings.status() == QSettings::AccessError) {
        return Outcome::Failed(m_settings.fileName().toStdString() + " cannot be written");
    }
    // The file keeps the stream's token: for the user's eyes alone.
    if (!QFile::setPermissions(m_settings.fileName(),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return Outcome::Failed(m_settings.fileName().toStdString() +
                               " cannot be made readable by its owner alone");
    }
    return Outcome::Ok();
}
