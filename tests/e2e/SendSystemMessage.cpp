// Tells every top-level window what Windows tells it when a port comes or goes, or the computer
// sleeps and wakes: the end-to-end test's way of plugging an adapter in or out, and of putting
// the machine to sleep, under Wine, which does neither for a serial port. Exit status 1, with
// the reason, when the word cannot be sent; 2 for a wrong command line.
// Usage: SendSystemMessage.exe [devices-changed | removed COMn | suspend | resume]
#include <windows.h>

// clang-format off
#include <dbt.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int Broadcast(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    constexpr UINT TIMEOUT_MS = 10000;
    DWORD_PTR nResult = 0;
    if (SendMessageTimeoutW(HWND_BROADCAST, nMessage, wParam, lParam, SMTO_ABORTIFHUNG, TIMEOUT_MS,
                            &nResult) == 0) {
        std::fprintf(stderr, "SendMessageTimeoutW(HWND_BROADCAST, %u): error %lu\n", nMessage,
                     GetLastError());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string strWhat = argc > 1 ? argv[1] : "devices-changed";
    if (strWhat == "devices-changed" && argc <= 2) {
        return Broadcast(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    }
    if (strWhat == "removed" && argc == 3) {
        // The name runs on past the structure's one character, with its terminating zero.
        const std::string strName = argv[2];
        std::vector<std::uint8_t> buffer(sizeof(DEV_BROADCAST_PORT_W) +
                                         strName.size() * sizeof(wchar_t));
        auto* pPort = reinterpret_cast<DEV_BROADCAST_PORT_W*>(buffer.data());
        pPort->dbcp_size = static_cast<DWORD>(buffer.size());
        pPort->dbcp_devicetype = DBT_DEVTYP_PORT;
        for (std::size_t i = 0; i < strName.size(); ++i) {
            pPort->dbcp_name[i] = static_cast<wchar_t>(static_cast<unsigned char>(strName[i]));
        }
        return Broadcast(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                         reinterpret_cast<LPARAM>(pPort));
    }
    if (strWhat == "suspend" && argc == 2) {
        return Broadcast(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    }
    if (strWhat == "resume" && argc == 2) {
        return Broadcast(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    }
    std::fputs("usage: SendSystemMessage.exe [devices-changed | removed COMn | suspend | resume]\n",
               stderr);
    return 2;
}
