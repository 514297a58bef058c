/*
 * Splits the moment into a UTC calendar day and the time since its midnight, then prints both in
 * fixed-width fields.
 */
#include "capture/UtcText.h"

#include <cstdio>

std::string UtcText(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto day = floor<days>(when);
    const year_month_day date{day};
    // Cut down, not rounded, so 59.9996 s prints as 59.999 and never as 60.
    const hh_mm_ss time{floor<milliseconds>(when - day)};
    char szTime[48];
    std::snprintf(szTime, sizeof(szTime), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return szTime;
}
