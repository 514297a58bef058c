/*
 * Orders port entries as text and picks the one that a user's text names. Find walks the entries
 * in the order given and returns the first that matches by text, system name, COM number or
 * device. The text tests come first, so the file system is asked only when they fail.
 */
#include "app/cli/PortChoice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "serial/PortNumber.h"

namespace {

// This form of equal compares lengths too, so "COM1" does not match "COM12".
bool SameText(const std::string& strLeft, const std::string& strRight) {
    return std::equal(strLeft.begin(), strLeft.end(), strRight.begin(), strRight.end(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool LessText(const SerialPortEntry& left, const SerialPortEntry& right) {
    return std::lexicographical_compare(left.strText.begin(), left.strText.end(),
                                        right.strText.begin(), right.strText.end(),
                                        [](char a, char b) {
                                            return std::tolower(static_cast<unsigned char>(a)) <
                                                   std::tolower(static_cast<unsigned char>(b));
                                        });
}

// One device under two names, as /dev/serial/by-id/... and /dev/ttyUSB0.
bool SameDevice(const std::string& strDevice, const std::string& strPath) {
    // With an error code, equivalent returns false for a path that does not exist, where it would
    // otherwise throw.
    std::error_code ec;
    return strDevice == strPath || std::filesystem::equivalent(strDevice, strPath, ec);
}

// "COM12", the name every entry starts with, without what may follow it.
bool IsComName(const std::string& strPort) {
    return strPort.size() > 3 && SameText(strPort.substr(0, 3), "COM") &&
           std::all_of(strPort.begin() + 3, strPort.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::vector<SerialPortEntry> PortChoice::Sorted(std::vector<SerialPortEntry> entries) {
    // Stable, so entries that differ only in case keep their incoming order.
    std::stable_sort(entries.begin(), entries.end(), LessText);
    return entries;
}

std::optional<SerialPortEntry> PortChoice::Find(const std::vector<SerialPortEntry>& entries,
                                                const std::string& strPort) {
    constexpr std::string_view DEVICE_PREFIX = "\\\\.\\";
    std::string strName = strPort;
    if (strName.rfind(DEVICE_PREFIX, 0) == 0) {
        strName = strName.substr(DEVICE_PREFIX.size());
    }
    // Zero means that no number was asked for: the nNumber > 0 test below then keeps "ttyUSB0"
    // from matching an entry whose nPort is 0.
    const std::int32_t nNumber = IsComName(strName) ? PortNumberFromEntry(strName) : 0;
    for (const SerialPortEntry& entry : entries) {
        if (SameText(entry.strText, strName) || SameText(entry.strName, strName) ||
            (nNumber > 0 && entry.nPort == nNumber) || SameDevice(entry.strDevice, strPort)) {
            return entry;
        }
    }
    return std::nullopt;
}
