/*
 * Reads the process-wide CPU clock and joins its two fields into one number: 2 s and 500000000 ns
 * give 2.5.
 */
#include "support/ProcessCpuTime.h"

#include <time.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

double ProcessCpuSeconds() {
    timespec ts{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) {
        throw std::system_error(errno, std::system_category(),
                                "clock_gettime(CLOCK_PROCESS_CPUTIME_ID)");
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
