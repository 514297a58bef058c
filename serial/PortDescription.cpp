/*
 * Turns what the system says of a port into the words shown for it. The instance id is read first:
 * if it marks a Bluetooth serial port, the link's side alone decides the words and the names are
 * ignored. Otherwise the words are built from the friendly name and the maker. The helpers work on
 * plain strings and keep no state.
 */
#include "serial/PortDescription.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// The Serial Port Profile's service class, which every Bluetooth COM port's id names.
constexpr std::string_view SERIAL_PORT_SERVICE = "{00001101-0000-1000-8000-00805F9B34FB}";
constexpr std::string_view BLUETOOTH_BUS = "BTHENUM\\";
constexpr std::size_t ADDRESS_DIGITS = 12;

std::string Upper(std::string_view str) {
    std::string strUpper(str);
    std::transform(strUpper.begin(), strUpper.end(), strUpper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return strUpper;
}

bool IsAddress(std::string_view strField) {
    return strField.size() == ADDRESS_DIGITS &&
           std::all_of(strField.begin(), strField.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::vector<std::string_view> Fields(std::string_view str) {
    std::vector<std::string_view> fields;
    std::size_t nStart = 0;
    // Runs one step past the end so that the last field is pushed too. Neighbouring separators
    // give an empty field, which IsAddress turns down by its length.
    for (std::size_t n = 0; n <= str.size(); ++n) {
        if (n == str.size() || str[n] == '&' || str[n] == '_') {
            fields.push_back(str.substr(nStart, n - nStart));
            nStart = n + 1;
        }
    }
    return fields;
}

std::string Colons(std::string_view strDigits) {
    std::string strAddress;
    for (std::size_t n = 0; n < strDigits.size(); n += 2) {
        if (n > 0) {
            strAddress += ':';
        }
        strAddress += strDigits.substr(n, 2);
    }
    return strAddress;
}

std::string Trimmed(std::string_view str) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!str.empty() && isBlank(static_cast<unsigned char>(str.front()))) {
        str.remove_prefix(1);
    }
    while (!str.empty() && isBlank(static_cast<unsigned char>(str.back()))) {
        str.remove_suffix(1);
    }
    return std::string(str);
}

// "USB Serial Port (COM3)" gives "USB Serial Port": the list shows the name already.
std::string WithoutPortName(const std::string& strFriendlyName) {
    const std::size_t nOpen = strFriendlyName.rfind('(');
    // The last bracket counts, so "Adapter (A) (COM3)" gives "Adapter (A)", while "Adapter (A)"
    // stays whole. back() needs a non-empty string, which a found bracket ensures.
    if (nOpen == std::string::npos || strFriendlyName.back() != ')' ||
        Upper(strFriendlyName.substr(nOpen + 1, 3)) != "COM") {
        return Trimmed(strFriendlyName);
    }
    return Trimmed(strFriendlyName.substr(0, nOpen));
}

// Windows names the maker of the ports its own drivers serve so.
bool IsPlaceholderMaker(const std::string& strMaker) {
    return strMaker.empty() || strMaker.front() == '(';
}

}  // namespace

PortDescription::BluetoothLink PortDescription::ReadBluetoothLink(std::string_view strInstanceId) {
    // The fields below are views into this copy, so it must outlive them; Colons copies the
    // address out.
    const std::string strId = Upper(strInstanceId);
    if (strId.rfind(BLUETOOTH_BUS, 0) != 0 ||
        strId.find(SERIAL_PORT_SERVICE) == std::string::npos) {
        return {};
    }
    const std::size_t nLastPart = strId.rfind('\\');
    const std::vector<std::string_view> fields =
        Fields(std::string_view(strId).substr(nLastPart + 1));
    // Searched from the end: "7&2A8F0D8E&0&001B35132A47_C00000000" splits into five fields, the
    // last has nine characters and is passed over, and the one before it gives 00:1B:35:13:2A:47.
    const auto it = std::find_if(fields.rbegin(), fields.rend(), IsAddress);
    // The bus prefix ends in a backslash, so one is always found; if it is the last, the id has no
    // part that could hold an address.
    if (nLastPart == BLUETOOTH_BUS.size() - 1 || it == fields.rend()) {
        return {ELinkSide::Unknown, {}};
    }
    if (std::all_of(it->begin(), it->end(), [](char c) { return c == '0'; })) {
        return {ELinkSide::Incoming, {}};
    }
    return {ELinkSide::Outgoing, Colons(*it)};
}

std::string PortDescription::Describe(const DeviceFacts& facts) {
    const BluetoothLink link = ReadBluetoothLink(facts.strInstanceId);
    switch (link.eSide) {
        case ELinkSide::Outgoing:
            return "Bluetooth, outgoing to " + link.strAddress;
        case ELinkSide::Incoming:
            return "Bluetooth, incoming: not for cameras";
        case ELinkSide::Unknown:
            return "Bluetooth";
        case ELinkSide::NotBluetooth:
            break;
    }
    const std::string strName = WithoutPortName(facts.strFriendlyName);
    const std::string strMaker = Trimmed(facts.strMaker);
    // Compared in upper case, so maker "Acme" is not added to "ACME Serial". An empty maker stops
    // at the first test.
    if (IsPlaceholderMaker(strMaker) || Upper(strName).find(Upper(strMaker)) != std::string::npos) {
        return strName;
    }
    // "USB Serial Port (COM3)" from "Acme" becomes "USB Serial Port (Acme)"; without a name the
    // maker stands alone, unbracketed.
    return strName.empty() ? strMaker : strName + " (" + strMaker + ")";
}
