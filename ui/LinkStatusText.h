// The window's title for where the link stands.
#pragma once

#include <chrono>
#include <string>

#include "capture/LinkStatus.h"

// "Moravik_BT" closed, "Moravik_BT - connecting to COM2", "Moravik_BT - COM2 open", in video
// "Moravik_BT - COM2 open - 2.9 images/s, 31 kB/s" or "... - the camera does not answer", and
// "Moravik_BT - COM2 link lost - reconnecting at 23:14:05" or "... - reconnecting now".
std::string WindowTitle(const LinkStatus& status);

// The time of day on the user's clock, "23:14:05".
std::string ClockText(std::chrono::system_clock::time_point when);
