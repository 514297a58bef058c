#include "capture/DecimalText.h"

#include <charconv>

std::string DecimalText(double dValue, int nDecimals) {
    char szText[64];
    const std::to_chars_result result =
        std::to_chars(szText, szText + sizeof(szText), dValue, std::chars_format::fixed, nDecimals);
    // 64 characters hold every double below 1e40 with its decimals; larger is no time here.
    return result.ec == std::errc() ? std::string(szText, result.ptr) : std::string("0");
}
