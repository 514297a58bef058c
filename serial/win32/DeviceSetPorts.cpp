// SetupAPI's view of the serial ports. The calls that describe one device are allowed to fail:
// a device is described by what it tells, and a device without a port name is for the
// registry's list to give.
#include "serial/win32/DeviceSetPorts.h"

// clang-format off
#include <windows.h>
#include <initguid.h>  // the GUIDs below are defined here, not only declared
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <utility>

#include "base/win32/Utf16.h"
#include "serial/PortDescription.h"
#include "serial/PortNumber.h"

namespace {

// ntddser.h's, whose other declarations need kernel headers.
constexpr GUID COM_PORT_INTERFACE = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

constexpr DWORD TEXT_CHARS = 512;

// Closes the device information set however the reading ends.
class CDeviceSet {
public:
    explicit CDeviceSet(HDEVINFO hSet) : m_hSet(hSet) {}
    ~CDeviceSet() { ::SetupDiDestroyDeviceInfoList(m_hSet); }
    CDeviceSet(const CDeviceSet&) = delete;
    CDeviceSet& operator=(const CDeviceSet&) = delete;
    HDEVINFO Get() const { return m_hSet; }

private:
    HDEVINFO m_hSet;
};

std::string InstanceId(HDEVINFO hSet, SP_DEVINFO_DATA* pDevice) {
    wchar_t szId[TEXT_CHARS] = {};
    if (!::SetupDiGetDeviceInstanceIdW(hSet, pDevice, szId, TEXT_CHARS, nullptr)) {
        return {};
    }
    return ToUtf8(szId);
}

std::string TextProperty(HDEVINFO hSet, SP_DEVINFO_DATA* pDevice, DWORD nProperty) {
    wchar_t szText[TEXT_CHARS] = {};
    DWORD nType = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(hSet, pDevice, nProperty, &nType,
                                             reinterpret_cast<BYTE*>(szText),
                                             sizeof(szText) - sizeof(wchar_t), nullptr) ||
        nType != REG_SZ) {
        return {};
    }
    return ToUtf8(szText);
}

std::string PortName(HDEVINFO hSet, SP_DEVINFO_DATA* pDevice) {
    const HKEY hKey =
        ::SetupDiOpenDevRegKey(hSet, pDevice, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (hKey == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t szName[TEXT_CHARS] = {};
    DWORD nBytes = sizeof(szName);
    const LONG nResult =
        ::RegGetValueW(hKey, nullptr, L"PortName", RRF_RT_REG_SZ, nullptr, szName, &nBytes);
    ::RegCloseKey(hKey);
    return nResult == ERROR_SUCCESS ? ToUtf8(szName) : std::string();
}

bool IsComPort(const std::string& strName) {
    return strName.size() > 3 && strName.compare(0, 3, "COM") == 0 &&
           IsValidPortNumber(PortNumberFromEntry(strName));
}

// Adds the ports of one device set that pPorts does not hold yet.
Outcome ReadSet(const GUID& guid, DWORD nFlags, const char* szWhich,
                std::vector<DeviceSetPorts::DevicePort>* pPorts) {
    const HDEVINFO hSet = ::SetupDiGetClassDevsW(&guid, nullptr, nullptr, nFlags);
    if (hSet == INVALID_HANDLE_VALUE) {
        const DWORD nError = ::GetLastError();
        return Outcome::Failed(
            std::string("SetupDiGetClassDevsW(") + szWhich + "): " + SystemMessage(nError),
            static_cast<int>(nError));
    }
    const CDeviceSet set(hSet);
    for (DWORD nIndex = 0;; ++nIndex) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(device);
        if (!::SetupDiEnumDeviceInfo(hSet, nIndex, &device)) {
            const DWORD nError = ::GetLastError();
            if (nError == ERROR_NO_MORE_ITEMS) {
                return Outcome::Ok();
            }
            return Outcome::Failed(
                std::string("SetupDiEnumDeviceInfo(") + szWhich + "): " + SystemMessage(nError),
                static_cast<int>(nError));
        }
        std::string strName = PortName(hSet, &device);
        if (!IsComPort(strName) ||
            std::any_of(pPorts->begin(), pPorts->end(), [&](const DeviceSetPorts::DevicePort& p) {
                return p.strName == strName;
            })) {
            continue;
        }
        const PortDescription::DeviceFacts facts{InstanceId(hSet, &device),
                                                 TextProperty(hSet, &device, SPDRP_FRIENDLYNAME),
                                                 TextProperty(hSet, &device, SPDRP_MFG)};
        pPorts->push_back({std::move(strName), PortDescription::Describe(facts)});
    }
}

}  // namespace

OutcomeOf<std::vector<DeviceSetPorts::DevicePort>> DeviceSetPorts::Read() {
    std::vector<DevicePort> ports;
    // Some drivers register in the Ports class alone, others (modems among them) offer the
    // interface alone.
    if (Outcome read = ReadSet(GUID_DEVCLASS_PORTS, DIGCF_PRESENT, "Ports", &ports); !read) {
        return read;
    }
    if (Outcome read = ReadSet(COM_PORT_INTERFACE, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE,
                               "COM port interface", &ports);
        !read) {
        return read;
    }
    return ports;
}
