// The user's settings in memory, for the window's tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "ui/ISettings.h"

class CMemorySettings : public ISettings {
public:
    std::optional<std::string> Read(const std::string& strGroup,
                                    const std::string& strName) override {
        const auto it = m_values.find({strGroup, strName});
        return it != m_values.end() ? std::optional<std::string>(it->second) : std::nullopt;
    }
    bool Write(const std::string& strGroup, const std::string& strName, const std::string& strValue,
               std::string* pError) override {
        if (!m_strWriteFailure.empty()) {
            *pError = m_strWriteFailure;
            return false;
        }
        m_values[{strGroup, strName}] = strValue;
        return true;
    }

    std::map<std::pair<std::string, std::string>, std::string> m_values;
    std::string m_strWriteFailure;  // every write fails with it when set
};
