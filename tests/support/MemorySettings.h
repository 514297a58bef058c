// The user's settings in memory, for the window's tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "ui/ISettings.h"

// Keeps each value in a map under its group and name together, so one name in two groups is two
// settings. Write replaces an earlier value, but with m_strWriteFailure set it leaves the map
// untouched.
class CMemorySettings : public ISettings {
public:
    std::optional<std::string> Read(const std::string& strGroup,
                                    const std::string& strName) override {
        const auto it = m_values.find({strGroup, strName});
        // A stored empty string comes back as a value; only an absent key gives nullopt.
        return it != m_values.end() ? std::optional<std::string>(it->second) : std::nullopt;
    }
    Outcome Write(const std::string& strGroup, const std::string& strName,
                  const std::string& strValue) override {
        if (!m_strWriteFailure.empty()) {
            return Outcome::Failed(m_strWriteFailure);
        }
        m_values[{strGroup, strName}] = strValue;
        return Outcome::Ok();
    }

    std::map<std::pair<std::string, std::string>, std::string> m_values;
    std::string m_strWriteFailure;  // every write fails with it when set
};
