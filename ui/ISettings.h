// The user's settings that last from one run to the next: short texts, by group and name.
#pragma once

#include <optional>
#include <string>

// Abstract because each platform keeps them in its own place (a file in the user's
// configuration folder on Linux, the user's part of the registry on Windows), and the window's
// tests keep them in memory. Window thread only.
class ISettings {
public:
    virtual ~ISettings() = default;

    // The stored text, or nothing when there is none or it cannot be read as text.
    virtual std::optional<std::string> Read(const std::string& strGroup,
                                            const std::string& strName) = 0;
    // False, with *pError a line for the user, when the value could not be stored.
    virtual bool Write(const std::string& strGroup, const std::string& strName,
                       const std::string& strValue, std::string* pError) = 0;
};
