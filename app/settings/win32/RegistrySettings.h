// The user's settings on Windows: text values under HKEY_CURRENT_USER\Software\Moravik_BT, a
// key for each group.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "ui/ISettings.h"

// Window thread only. A value of another type than text, or one that cannot be read, counts as
// none.
class CRegistrySettings : public ISettings {
public:
    // strRoot is the key under HKEY_CURRENT_USER that holds the groups.
    explicit CRegistrySettings(std::wstring strRoot = L"Software\\Moravik_BT")
        : m_strRoot(std::move(strRoot)) {}

    std::optional<std::string> Read(const std::string& strGroup,
                                    const std::string& strName) override;
    Outcome Write(const std::string& strGroup, const std::string& strName,
                  const std::string& strValue) override;

private:
    std::wstring GroupKey(const std::string& strGroup) const;

    std::wstring m_strRoot;
};
