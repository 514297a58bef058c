/*
 * Splits the text at its last colon into address and port and refuses the whole text if either
 * half is malformed. Without a colon the struct's default address stays.
 */
#include "share/ListenAddress.h"

#include <charconv>

namespace {

Outcome Malformed(const std::string& strText) {
    return Outcome::Failed("\"" + strText +
                           "\" is not [ADDRESS:]PORT, such as 8080 or 0.0.0.0:8080 (a port from "
                           "0 to 65535, 0 for any free one)");
}

}  // namespace

OutcomeOf<ListenAddress> ParseListenAddress(const std::string& strText) {
    ListenAddress result;
    std::string strPort = strText;
    if (const std::size_t nColon = strText.rfind(':'); nColon != std::string::npos) {
        std::string strAddress = strText.substr(0, nColon);
        // An IPv6 address comes in brackets, so its own colons are not the port's.
        if (strAddress.size() >= 2 && strAddress.front() == '[' && strAddress.back() == ']') {
            // The brackets are dropped: "[::]:8080" gives "::". A bare "::1" is refused, since its
            // last colon could belong to the address.
            strAddress = strAddress.substr(1, strAddress.size() - 2);
        } else if (strAddress.find(':') != std::string::npos) {
            return Malformed(strText);
        }
        if (strAddress.empty()) {
            return Malformed(strText);
        }
        result.strAddress = strAddress;
        strPort = strText.substr(nColon + 1);
    }
    unsigned int nPort = 0;
    const char* pEnd = strPort.data() + strPort.size();
    const auto parsed = std::from_chars(strPort.data(), pEnd, nPort);
    // from_chars takes no sign or space for an unsigned value, and parsed.ptr shows leftovers as
    // in "80x". 70000 parses but exceeds the range.
    if (strPort.empty() || parsed.ec != std::errc() || parsed.ptr != pEnd || nPort > 65535) {
        return Malformed(strText);
    }
    result.nPort = static_cast<std::uint16_t>(nPort);
    return result;
}
