/*
 * Each call gives the caller its own registry-backed settings object.
 */
#include "app/cli/UserSettings.h"

#include "app/settings/win32/RegistrySettings.h"

std::unique_ptr<ISettings> OpenUserSettings() {
    return std::make_unique<CRegistrySettings>();
}
