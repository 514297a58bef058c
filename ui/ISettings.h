// The user's settings that last from one run to the next: short texts, by group and name.
#pragma once

#include <optional>
#include <string>

#include "base/Outcome.h"

// Abstract because each platform keeps them in its own place (a file in the user's
// configuration folder on Linux, the user's part of the registry on Windows), and the window's
// tests keep them in memory. Window thread only.
class ISettings {
public:
    virtual ~ISettings() = default;

    // The stored text, or nothing when there is none or it cannot be read as text.
    virtual std::optional<std::string> Read(const std::string& strGroup,
                                            const std::string& strName) = 0;
    // Stores the value, or says in a line for the user why it could not.
    virtual Outcome Write(const std::string& strGroup, const std::string& strName,
                          const std::string& strValue) = 0;
};
