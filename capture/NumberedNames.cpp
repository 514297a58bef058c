#include "capture/NumberedNames.h"

#include <limits>
#include <system_error>

std::optional<std::int32_t> HighestNumberIn(const std::filesystem::path& folder,
                                            const CFileNameTemplate& nameTemplate) {
    std::error_code ec;
    std::int32_t nHighest = -1;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::optional<std::int32_t> nNumber = nameTemplate.NumberIn(it->path().filename());
        if (nNumber && *nNumber > nHighest) {
            nHighest = *nNumber;
        }
    }
    if (ec) {
        return std::nullopt;
    }
    return nHighest;
}

// Past the last number there is none to follow: 0 then, passing over the names in use.
std::int32_t NumberAfter(std::int32_t nNumber) {
    return nNumber == std::numeric_limits<std::int32_t>::max() ? 0 : nNumber + 1;
}
