// The user's settings, where the viewer keeps them: moravik-capture reads the rate the viewer
// remembers for each port.
#pragma once

#include <memory>

#include "ui/ISettings.h"

std::unique_ptr<ISettings> OpenUserSettings();
