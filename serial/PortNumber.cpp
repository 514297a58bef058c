/*
 * Reads the digits after a three-character prefix into a 64-bit value and applies the sign and the
 * 32-bit clamp only at the end.
 */
#include "serial/PortNumber.h"

#include <cctype>
#include <limits>

std::int32_t PortNumberFromEntry(const std::string& strEntry) {
    constexpr std::size_t PREFIX_LENGTH = 3;  // "COM"
    // The prefix itself is not checked; a shorter entry starts at its own end and gives 0.
    std::size_t i = strEntry.size() > PREFIX_LENGTH ? PREFIX_LENGTH : strEntry.size();
    while (i < strEntry.size() && std::isspace(static_cast<unsigned char>(strEntry[i]))) {
        ++i;
    }
    bool bNegative = false;
    if (i < strEntry.size() && (strEntry[i] == '+' || strEntry[i] == '-')) {
        bNegative = strEntry[i] == '-';
        ++i;
    }
    constexpr std::int64_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t MIN = std::numeric_limits<std::int32_t>::min();
    std::int64_t nValue = 0;
    for (; i < strEntry.size() && std::isdigit(static_cast<unsigned char>(strEntry[i])); ++i) {
        // Later digits are still consumed but ignored, so the value peaks at 21474836489 and
        // cannot overflow 64 bits.
        if (nValue <= MAX + 1) {  // stop growing once past every limit
            nValue = nValue * 10 + (strEntry[i] - '0');
        }
    }
    nValue = bNegative ? -nValue : nValue;
    return static_cast<std::int32_t>(nValue > MAX ? MAX : (nValue < MIN ? MIN : nValue));
}
