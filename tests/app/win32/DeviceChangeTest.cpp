// Under Wine, the port list follows the system while the window runs: the host hands the
// system's word that devices came or went (WM_DEVICECHANGE) to the behaviour, which reads the
// registry's list again. The ports are values of a key of the test's own.
#include <gtest/gtest.h>

// <windows.h> comes first, the others build on it.
// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostRun.h"
#include "app/win32/Win32DialogHost.h"
#include "base/win32/Utf16.h"
#include "res/resource.h"
#include "serial/SerialPortList.h"
#include "support/DialogParts.h"
#include "support/TempDir.h"
#include "ui/Moravik_BTDlg.h"

namespace {

const std::wstring TEST_ROOT = L"Software\\Moravik_BT_DeviceChangeTest";
const std::string TEST_KEY = "Software\\Moravik_BT_DeviceChangeTest\\SerialComm";

// Registers the port as Windows does, or takes it away.
void SetPort(const std::string& strPort, bool bPresent) {
    HKEY hKey = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToUtf16(TEST_KEY).c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    const std::wstring strName = L"\\Device\\Test" + ToUtf16(strPort);
    if (bPresent) {
        const std::wstring strData = ToUtf16(strPort);
        EXPECT_EQ(::RegSetValueExW(hKey, strName.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(strData.c_str()),
                                   static_cast<DWORD>((strData.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    } else {
        EXPECT_EQ(::RegDeleteValueW(hKey, strName.c_str()), ERROR_SUCCESS);
    }
    ::RegCloseKey(hKey);
}

std::vector<std::string> Entries(HWND hwnd) {
    const HWND hwndList = GetDlgItem(hwnd, IDC_PORT_LIST);
    std::vector<std::string> entries;
    const LRESULT nCount = SendMessageW(hwndList, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < nCount; ++i) {
        wchar_t szText[64] = L"";
        SendMessageW(hwndList, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(szText));
        entries.push_back(ToUtf8(szText));
    }
    return entries;
}

class DeviceChangeTest : public testing::Test {
protected:
    void SetUp() override { DeleteKey(); }
    void TearDown() override { DeleteKey(); }
    static void DeleteKey() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, TEST_ROOT.c_str()); }

    CWin32DialogHost m_host;
    CHostRun m_run{m_host};
};

// Arrivals, removals and a changed device tree say the ports may have changed; the other
// notices (queries, configuration) do not, and keep the default answer.
TEST_F(DeviceChangeTest, ArrivalsRemovalsAndTreeChangesReachTheBehaviour) {
    m_run.Run([](HWND hwnd) {
        for (const WPARAM nEvent :
             {static_cast<WPARAM>(DBT_DEVICEARRIVAL), static_cast<WPARAM>(DBT_QUERYCHANGECONFIG),
              static_cast<WPARAM>(DBT_DEVICEREMOVECOMPLETE),
              static_cast<WPARAM>(DBT_DEVICEQUERYREMOVE),
              static_cast<WPARAM>(DBT_DEVNODES_CHANGED)}) {
            SendMessageW(hwnd, WM_DEVICECHANGE, nEvent, 0);
        }
    });
    std::vector<EDialogMessage> messages;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        messages.push_back(event.message);
    }
    EXPECT_EQ(messages, std::vector<EDialogMessage>(3, EDialogMessage::PortsChanged));
}

// A removal that names a port says which of the shown ports it was, before the list is read
// again; a name the list does not show says so.
TEST_F(DeviceChangeTest, ARemovalNamingAPortSaysWhichBeforeTheListChanges) {
    m_run.Run([&](HWND hwnd) {
        m_host.ShowPorts({"COM1", "COM5"}, std::nullopt, {"", ""});
        for (const std::wstring strName : {L"COM5", L"COM9"}) {
            // The name runs on past the structure's one character.
            std::vector<std::uint8_t> buffer(sizeof(DEV_BROADCAST_PORT_W) +
                                             strName.size() * sizeof(wchar_t));
            auto* pPort = reinterpret_cast<DEV_BROADCAST_PORT_W*>(buffer.data());
            pPort->dbcp_size = static_cast<DWORD>(buffer.size());
            pPort->dbcp_devicetype = DBT_DEVTYP_PORT;
            std::copy(strName.begin(), strName.end(), pPort->dbcp_name);
            SendMessageW(hwnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                         reinterpret_cast<LPARAM>(pPort));
        }
    });
    std::vector<std::pair<EDialogMessage, std::uint32_t>> messages;
    for (const HostEvent& event : m_run.EventsOfBody()) {
        messages.emplace_back(event.message, event.nParam);
    }
    using E = EDialogMessage;
    EXPECT_EQ(messages,
              (std::vector<std::pair<EDialogMessage, std::uint32_t>>{{E::PortRemoved, 1},
                                                                     {E::PortsChanged, 0},
                                                                     {E::PortRemoved, NO_PORT},
                                                                     {E::PortsChanged, 0}}));
}

// A port registered while the window runs appears after the system's word; one taken away
// leaves, with the selection that was on it.
TEST_F(DeviceChangeTest, TheListFollowsAPortAddedAndRemovedWhileTheWindowRuns) {
    SetPort("COM1", true);
    SetPort("COM3", true);
    CSerialPortList portList(TEST_KEY);
    CTempDir pictures{"devchange"};
    CDialogParts parts(pictures.Path());
    CMoravik_BTDlg dlg(m_host, parts.controller, parts.recording, portList, parts.rates,
                       parts.folder, parts.record, parts.share, parts.shareChoice);
    m_run.SetReaction(
        [&](EDialogMessage message, std::uint32_t nParam) { dlg.OnMessage(message, nParam); });
    m_run.Run([&](HWND hwnd) {
        EXPECT_EQ(Entries(hwnd), (std::vector<std::string>{"COM1", "COM3"}));
        SetPort("COM12", true);
        SendMessageW(hwnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        EXPECT_EQ(Entries(hwnd), (std::vector<std::string>{"COM1", "COM12", "COM3"}));
        EXPECT_EQ(m_host.GetPortSelection(), -1);

        m_host.SelectPortEntry(1);  // the user's pick, which the list announces
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PORT_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_PORT_LIST)));
        SetPort("COM12", false);
        SendMessageW(hwnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
        EXPECT_EQ(Entries(hwnd), (std::vector<std::string>{"COM1", "COM3"}));
        EXPECT_EQ(m_host.GetPortSelection(), -1);
    });
}

}  // namespace
