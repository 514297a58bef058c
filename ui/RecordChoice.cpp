/*
 * Keeps an on/off choice in the settings alone; a missing value compares unequal to "1", so reads
 * as off.
 */
#include "ui/RecordChoice.h"

#include <optional>

#include "ui/ISettings.h"

bool CRecordChoice::IsOn() {
    return m_settings.Read(SETTINGS_GROUP, SETTINGS_NAME) == std::optional<std::string>("1");
}

Outcome CRecordChoice::Choose(bool bOn) {
    return m_settings.Write(SETTINGS_GROUP, SETTINGS_NAME, bOn ? "1" : "0");
}
