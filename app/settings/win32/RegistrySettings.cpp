#include "app/settings/win32/RegistrySettings.h"

#include <vector>

#include "base/win32/Utf16.h"

std::wstring CRegistrySettings::GroupKey(const std::string& strGroup) const {
    return m_strRoot + L"\\" + ToUtf16(strGroup);
}

// Any length the registry holds: a folder deep below others may be far longer than MAX_PATH.
// The size is asked first; should the value grow between the two calls (another run of the
// program writing it), the larger size comes back and the read is tried again.
std::optional<std::string> CRegistrySettings::Read(const std::string& strGroup,
                                                   const std::string& strName) {
    const std::wstring strKey = GroupKey(strGroup);
    const std::wstring strValueName = ToUtf16(strName);
    std::vector<wchar_t> buffer;
    for (;;) {
        DWORD nBytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        // RRF_RT_REG_SZ refuses any other type; the value comes back ended by a null, for which
        // the size asked for leaves room.
        const LSTATUS nStatus =
            RegGetValueW(HKEY_CURRENT_USER, strKey.c_str(), strValueName.c_str(), RRF_RT_REG_SZ,
                         nullptr, buffer.empty() ? nullptr : buffer.data(), &nBytes);
        if (nStatus == ERROR_SUCCESS && !buffer.empty()) {
            buffer.resize(nBytes / sizeof(wchar_t));
            return ToUtf8(buffer.data());
        }
        if (nStatus != ERROR_SUCCESS && nStatus != ERROR_MORE_DATA) {
            return std::nullopt;
        }
        buffer.assign(nBytes / sizeof(wchar_t) + 1, L'\0');
    }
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
