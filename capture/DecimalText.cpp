#include "capture/DecimalText.h"

#include <charconv>
#include <stdexcept>

std::string DecimalText(double dValue, int nDecimals) {
    // The largest double has 309 digits before the dot: room for it with every precision asked
    // here, so the conversion cannot run out of room.
    char szText[512];
    const std::to_chars_result result =
        std::to_chars(szText, szText + sizeof(szText), dValue, std::chars_format::fixed, nDecimals);
    if (result.ec != std::errc()) {
        throw std::logic_error("DecimalText: " + std::to_string(nDecimals) + " decimals");
    }
    return std::string(szText, result.ptr);
}
