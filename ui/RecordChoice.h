// Whether Video also records a film: the window menu's "Record video", kept between runs.
#pragma once

#include <string>

#include "base/Outcome.h"

class ISettings;

// Off unless the user turned it on; a stored value other than "1" or "0" reads as off. Window
// thread only.
class CRecordChoice {
public:
    explicit CRecordChoice(ISettings& settings) : m_settings(settings) {}

    bool IsOn();
    // A failure, with a line for the user, when the choice could not be remembered; it counts
    // for this run all the same.
    Outcome Choose(bool bOn);

    static constexpr const char* SETTINGS_GROUP = "Recording";
    static constexpr const char* SETTINGS_NAME = "RecordVideo";

private:
    ISettings& m_settings;
};
