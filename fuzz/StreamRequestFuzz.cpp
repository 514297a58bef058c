// The stream server's request handling over arbitrary bytes: Beast's parser with the header
// limit, then the access rules. The first byte picks the rules: a loopback listener with no
// token, one beyond loopback with a token, or loopback with a token. Beyond a crash, an answer
// that serves something without the token, or refuses a name on a listener that checks none,
// aborts.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "share/RequestRules.h"

namespace {

const std::string TOKEN = "fuzzToken-123_ABC";

[[noreturn]] void Fail(const char* pszWhat) {
    std::fprintf(stderr, "StreamRequestFuzz: %s\n", pszWhat);
    std::abort();
}

bool Serves(AnswerKind kind) {
    return StatusCodeOf(kind) == 200;
}

// An authentication scheme is named in any case ("BasiC" is Basic).
bool MentionsBasic(std::string_view bytes) {
    std::string lower(bytes);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find("basic") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    AccessRules rules;
    switch (pData[0] % 3) {
        case 0:
            rules = {true, ""};
            break;
        case 1:
            rules = {false, TOKEN};
            break;
        default:
            rules = {true, TOKEN};
            break;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    const std::optional<AnswerKind> answer = AnswerRawRequest(bytes, rules);
    if (!answer) {
        return 0;
    }
    // The token travels as itself (query, Bearer) or inside Basic's base64.
    if (!rules.strToken.empty() && Serves(*answer) && bytes.find(TOKEN) == std::string_view::npos &&
        !MentionsBasic(bytes) && bytes.find('%') == std::string_view::npos) {
        Fail("served without the token");
    }
    if (!rules.bLoopbackListener && *answer == AnswerKind::Forbidden) {
        Fail("a name refused on a listener beyond loopback");
    }
    return 0;
}
