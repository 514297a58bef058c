/*
 * Opens the user's settings as a CQtSettings on its default file.
 */
#include "app/cli/UserSettings.h"

#include "app/settings/linux/QtSettings.h"

std::unique_ptr<ISettings> OpenUserSettings() {
    return std::make_unique<CQtSettings>(CQtSettings::DefaultFile());
}
