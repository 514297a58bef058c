/*
 * Sums the kernel and user time of the calling process into seconds, throwing when Windows reports
 * failure.
 */
#include "support/ProcessCpuTime.h"

#include <windows.h>

#include <cstdint>
#include <system_error>

double ProcessCpuSeconds() {
    // GetProcessTimes requires all four, though only the last two are used.
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "GetProcessTimes");
    }
    const auto ToSeconds = [](const FILETIME& t) {
        // High half 1 with low half 0 makes 4294967296 units, about 429.5 s.
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) *
               1e-7;  // FILETIME counts 100 ns
    };
    return ToSeconds(kernel) + ToSeconds(user);
}
