// The Windows serial port list: the values' data under a registry key of HKEY_LOCAL_MACHINE
// (Hardware\DeviceMap\SerialComm unless the source names another key), in the order the
// registry gives them, then the ports only the device set knows. The data is the port's name
// ("COM5") and the number after "COM" is the system's own COM number, so an entry reads just its
// name and any valid number opens \\.\COM<n> whether the registry lists it or not. For the
// machine's own list the device set (SetupAPI) describes the ports it knows, above all which
// end of a Bluetooth link each is; a key the source names is a test's, which the machine's
// devices would only disturb. Wine's device set knows no COM port: there the registry alone
// speaks.
#include "serial/SerialPortList.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/win32/Utf16.h"
#include "serial/PortNumber.h"
#include "serial/win32/DeviceSetPorts.h"

namespace {

constexpr const char* DEFAULT_KEY = "Hardware\\DeviceMap\\SerialComm";
constexpr DWORD NAME_CHARS = 260;
constexpr DWORD DATA_BYTES = 260;

// The data as UTF-16 text up to its first NUL or its end.
std::wstring DataText(const BYTE* pData, DWORD nBytes) {
    std::wstring str(nBytes / sizeof(wchar_t), L'\0');
    std::copy_n(pData, str.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(str.data()));
    return str.substr(0, str.find(L'\0'));
}

std::string DevicePath(std::int32_t nPort) {
    return "\\\\.\\COM" + std::to_string(nPort);
}

// Stops at the first value that cannot be read: the end of the values, or a name or data too
// long for the buffers, which hides the values after it as well.
std::vector<std::string> ReadValueData(HKEY hKey) {
    std::vector<std::string> names;
    for (DWORD nIndex = 0;; ++nIndex) {
        wchar_t szName[NAME_CHARS];
        DWORD nNameChars = NAME_CHARS;
        BYTE data[DATA_BYTES];
        DWORD nDataBytes = DATA_BYTES;
        if (::RegEnumValueW(hKey, nIndex, szName, &nNameChars, nullptr, nullptr, data,
                            &nDataBytes) != ERROR_SUCCESS) {
            break;
        }
        names.push_back(ToUtf8(DataText(data, nDataBytes)));
    }
    return names;
}

SerialPortEntry Entry(const std::string& strName, const std::string& strDescription) {
    SerialPortEntry entry;
    entry.strName = strName;
    entry.strText = strName;
    entry.strDescription = strDescription;
    const std::int32_t nNumber = PortNumberFromEntry(strName);
    if (IsValidPortNumber(nNumber)) {
        entry.nPort = nNumber;
        entry.strDevice = DevicePath(nNumber);
    }
    return entry;
}

}  // namespace

CSerialPortList::CSerialPortList(std::string strSource)
    : m_strSource(strSource.empty() ? DEFAULT_KEY : std::move(strSource)) {}

Outcome CSerialPortList::Scan() {
    std::vector<DeviceSetPorts::DevicePort> devices;
    if (m_strSource == DEFAULT_KEY) {
        OutcomeOf<std::vector<DeviceSetPorts::DevicePort>> read = DeviceSetPorts::Read();
        if (!read) {
            return read.Failure();
        }
        devices = std::move(*read);
    }
    HKEY hKey = nullptr;
    const LONG nResult =
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ToUtf16(m_strSource).c_str(), 0, KEY_READ, &hKey);
    if (nResult != ERROR_SUCCESS) {
        return Outcome::Failed("RegOpenKeyExW(HKEY_LOCAL_MACHINE\\" + m_strSource +
                                   "): " + SystemMessage(static_cast<DWORD>(nResult)),
                               static_cast<int>(nResult));
    }
    const std::vector<std::string> names = ReadValueData(hKey);
    ::RegCloseKey(hKey);

    std::vector<SerialPortEntry> present;
    for (const std::string& strName : names) {
        const auto it =
            std::find_if(devices.begin(), devices.end(),
                         [&](const DeviceSetPorts::DevicePort& d) { return d.strName == strName; });
        present.push_back(Entry(strName, it != devices.end() ? it->strDescription : ""));
    }
    for (const DeviceSetPorts::DevicePort& device : devices) {
        if (std::find(names.begin(), names.end(), device.strName) == names.end()) {
            present.push_back(Entry(device.strName, device.strDescription));
        }
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_present = std::move(present);
    return Outcome::Ok();
}
