// Tells every top-level window that the machine's devices changed, as Windows does when a port
// comes or goes: the end-to-end test's way of plugging an adapter in under Wine, which announces
// no serial port of its own. Exit status 1, with the reason, when the word cannot be sent.
#include <windows.h>

// clang-format off
#include <dbt.h>
// clang-format on

#include <cstdio>

int main() {
    constexpr UINT TIMEOUT_MS = 10000;
    DWORD_PTR nResult = 0;
    if (SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0,
                            SMTO_ABORTIFHUNG, TIMEOUT_MS, &nResult) == 0) {
        std::fprintf(stderr, "SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE): error %lu\n",
                     GetLastError());
        return 1;
    }
    return 0;
}
