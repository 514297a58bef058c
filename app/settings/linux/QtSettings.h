// The user's settings on Linux: an INI file in the user's configuration folder.
#pragma once

#include <QSettings>
#include <QString>
#include <optional>
#include <string>

#include "ui/ISettings.h"

// Window thread only. Every write is put on disk at once, so a program that is killed later
// keeps it.
class CQtSettings : public ISettings {
public:
    // $XDG_CONFIG_HOME/Moravik_BT/Moravik_BT.conf, ~/.config/... when it is not set.
    static QString DefaultFile();

    explicit CQtSettings(const QString& strFile);

    std::optional<std::string> Read(const std::string& strGroup,
                                    const std::string& strName) override;
    Outcome Write(const std::string& strGroup, const std::string& strName,
                  const std::string& strValue) override;

private:
    QSettings m_settings;
};
