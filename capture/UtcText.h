// A moment as scripts and spreadsheets read it.
#pragma once

#include <chrono>
#include <string>

// ISO 8601 in UTC with milliseconds: "2026-12-16T12:34:56.789Z". Any thread.
std::string UtcText(std::chrono::system_clock::time_point when);
