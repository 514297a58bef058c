// The secret a viewer shows when the stream is offered beyond this machine.
#pragma once

#include <string>
#include <string_view>

// 192 bits from the system's random source, as 32 characters of URL-safe base64 (A-Z a-z 0-9
// - _), so it goes into a query without escaping.
std::string NewAccessToken();

// Whether the two are equal, in a time that does not depend on where they first differ.
bool TokenMatches(std::string_view strGiven, std::string_view strExpected);
