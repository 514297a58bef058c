// A number as files and other programs read it: a dot before the decimals, whatever number
// format the desktop's language has set for the process (Qt takes it from the environment, and
// a comma would split a CSV row or break a JSON line).
#pragma once

#include <string>

// dValue with exactly nDecimals digits (0 to 100) after the dot ("1.500000"). Any thread.
std::string DecimalText(double dValue, int nDecimals);
