// The window's title for where the link stands.
#pragma once

#include <chrono>
#include <string>

#include "capture/LinkStatus.h"

// "Moravik_BT" closed, "connecting to COM2", "COM2 open", in video "COM2: 2.9 images/s, 31 kB/s"
// or "COM2: camera not answering", and "COM2 lost, retry at 23:14:05" or
// "COM2 lost, reconnecting"; while a film is recorded, its length after: ", rec 1:05"; while the
// camera is shared, its viewers last: " | shared: 2 viewers".
std::string WindowTitle(const LinkStatus& status);

// A film's length, "1:05" or "1:02:05".
std::string LengthText(std::chrono::steady_clock::duration length);

// The time of day on the user's clock, "23:14:05".
std::string ClockText(std::chrono::system_clock::time_point when);
