/*
 * Splits a device name into a family and a number, and builds the numbering order on that pair.
 * ParsePortName matches the name against one prefix table, and NameLess parses both of its names
 * through it on each comparison. The UART test stands apart and works on text its caller has read.
 */
#include "serial/linux/PortNaming.h"

#include <array>
#include <charconv>
#include <tuple>

namespace PortNaming {

namespace {

struct FamilyPrefix {
    std::string_view strPrefix;
    EFamily eFamily;
};

// "ttyS" is a prefix of no other family's name, so the first match is the only one.
constexpr std::array<FamilyPrefix, 5> FAMILIES{{
    {"ttyS", EFamily::TTY_S},
    {"ttyUSB", EFamily::TTY_USB},
    {"ttyACM", EFamily::TTY_ACM},
    {"ttyAMA", EFamily::TTY_AMA},
    {"rfcomm", EFamily::RFCOMM},
}};

constexpr std::size_t MAX_DIGITS = 9;  // keeps the suffix within 32 bits

// True for an empty string as well, so both callers test for that first.
bool AllDigits(std::string_view str) {
    for (const char c : str) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view str) {
    const auto IsSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!str.empty() && IsSpace(str.front())) {
        str.remove_prefix(1);
    }
    while (!str.empty() && IsSpace(str.back())) {
        str.remove_suffix(1);
    }
    return str;
}

}  // namespace

std::optional<PortName> ParsePortName(std::string_view strName) {
    for (const FamilyPrefix& family : FAMILIES) {
        if (!strName.starts_with(family.strPrefix)) {
            continue;
        }
        const std::string_view strDigits = strName.substr(family.strPrefix.size());
        if (strDigits.empty() || strDigits.size() > MAX_DIGITS || !AllDigits(strDigits)) {
            return std::nullopt;
        }
        PortName name;
        name.eFamily = family.eFamily;
        // Cannot fail here: one to nine digits give at most 999999999. Leading zeros are dropped,
        // so "ttyUSB01" gives 1.
        std::from_chars(strDigits.data(), strDigits.data() + strDigits.size(), name.nIndex);
        return name;
    }
    return std::nullopt;
}

bool NameLess(std::string_view strLeft, std::string_view strRight) {
    const std::optional<PortName> left = ParsePortName(strLeft);
    const std::optional<PortName> right = ParsePortName(strRight);
    if (!left || !right) {
        return strLeft < strRight;
    }
    // Compared left to right: "ttyUSB2" comes before "ttyUSB10" because 2 < 10, though plain text
    // order would reverse them.
    return std::tie(left->eFamily, left->nIndex, strLeft) <
           std::tie(right->eFamily, right->nIndex, strRight);
}

bool NeedsHardwareCheck(EFamily eFamily) {
    return eFamily == EFamily::TTY_S;
}

bool IsUartType(std::string_view strTypeFile) {
    const std::string_view strValue = Trim(strTypeFile);
    if (strValue.empty() || !AllDigits(strValue)) {
        return false;
    }
    // Looks for a nonzero digit instead of converting, so no length can overflow: "4\n" passes,
    // "00" does not.
    return strValue.find_first_not_of('0') != std::string_view::npos;
}

}  // namespace PortNaming
