#include "share/AccessToken.h"

#include <cstddef>
#include <random>

namespace {

constexpr char URL_SAFE_DIGITS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int TOKEN_CHARACTERS = 32;  // 6 bits each

}  // namespace

std::string NewAccessToken() {
    // The system's source on both platforms (getrandom or /dev/urandom; rand_s on Windows).
    std::random_device source;
    std::string strToken;
    strToken.reserve(TOKEN_CHARACTERS);
    unsigned int nBits = 0;
    int nBitsLeft = 0;
    while (static_cast<int>(strToken.size()) < TOKEN_CHARACTERS) {
        if (nBitsLeft < 6) {
            nBits = source();
            nBitsLeft = 30;  // random_device gives at least 32 bits; five characters a draw
        }
        strToken.push_back(URL_SAFE_DIGITS[nBits & 0x3F]);
        nBits >>= 6;
        nBitsLeft -= 6;
    }
    return strToken;
}

bool TokenMatches(std::string_view strGiven, std::string_view strExpected) {
    // Every byte of the expected token is looked at whatever the given one holds; only the
    // length, which is no secret, decides early.
    unsigned int nDifference = strGiven.size() == strExpected.size() ? 0 : 1;
    for (std::size_t i = 0; i < strExpected.size(); ++i) {
        const unsigned char given =
            i < strGiven.size() ? static_cast<unsigned char>(strGiven[i]) : 0;
        nDifference |= given ^ static_cast<unsigned char>(strExpected[i]);
    }
    return nDifference == 0 && !strExpected.empty();
}
