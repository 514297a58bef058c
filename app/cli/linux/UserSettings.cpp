#include "app/cli/UserSettings.h"

#include "app/qt/QtSettings.h"

std::unique_ptr<ISettings> OpenUserSettings() {
    return std::make_unique<CQtSettings>(CQtSettings::DefaultFile());
}
