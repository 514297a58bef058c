#include "app/settings/win32/RegistrySettings.h"

#include <vector>

#include "base/win32/Utf16.h"

namespace {
// Longer than any setting of ours; a longer value is not one of ours and counts as none.
constexpr DWORD MAX_VALUE_BYTES = 1024;
}  // namespace

std::wstring CRegistrySettings::GroupKey(const std::string& strGroup) const {
    return m_strRoot + L"\\" + ToUtf16(strGroup);
}

std::optional<std::string> CRegistrySettings::Read(const std::string& strGroup,
                                                   const std::string& strName) {
    std::vector<wchar_t> buffer(MAX_VALUE_BYTES / sizeof(wchar_t));
    DWORD nBytes = MAX_VALUE_BYTES;
    // RRF_RT_REG_SZ refuses any other type; the value comes back ended by a null.
    const LSTATUS nStatus =
        RegGetValueW(HKEY_CURRENT_USER, GroupKey(strGroup).c_str(), ToUtf16(strName).c_str(),
                     RRF_RT_REG_SZ, nullptr, buffer.data(), &nBytes);
    if (nStatus != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return ToUtf8(buffer.data());
}

Outcome CRegistrySettings::Write(const std::string& strGroup, const std::string& strName,
                                 const std::string& strValue) {
    const std::wstring strKey = GroupKey(strGroup);
    const std::wstring strData = ToUtf16(strValue);
    HKEY hKey = nullptr;
    LSTATUS nStatus = RegCreateKeyExW(HKEY_CURRENT_USER, strKey.c_str(), 0, nullptr, 0,
                                      KEY_SET_VALUE, nullptr, &hKey, nullptr);
    if (nStatus == ERROR_SUCCESS) {
        nStatus = RegSetValueExW(hKey, ToUtf16(strName).c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(strData.c_str()),
                                 static_cast<DWORD>((strData.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(hKey);
    }
    if (nStatus != ERROR_SUCCESS) {
        return Outcome::Failed("HKEY_CURRENT_USER\\" + ToUtf8(strKey) + ": " +
                                   SystemMessage(static_cast<DWORD>(nStatus)),
                               static_cast<int>(nStatus));
    }
    return Outcome::Ok();
}
