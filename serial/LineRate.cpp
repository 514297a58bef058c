#include "serial/LineRate.h"

#include <algorithm>

namespace {
// A UART samples each bit in its middle: both ends may be off by about half a bit over the ten
// bits of a byte, so 2 % between them is safe.
constexpr std::uint64_t NEAR_PERCENT = 2;
}  // namespace

bool LineRate::IsStandard(std::uint32_t nRate) {
    return std::find(STANDARD.begin(), STANDARD.end(), nRate) != STANDARD.end();
}

std::optional<std::uint32_t> LineRate::Parse(std::string_view text) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    std::uint32_t nRate = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        nRate = nRate * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (nRate == 0 || nRate > MAXIMUM) {
        return std::nullopt;
    }
    return nRate;
}

bool LineRate::IsNear(std::uint32_t nWanted, std::uint32_t nActual) {
    const std::uint64_t nDiff = nWanted > nActual ? nWanted - nActual : nActual - nWanted;
    return nDiff * 100 <= std::uint64_t{nWanted} * NEAR_PERCENT;
}

std::string LineRate::Refused(std::uint32_t nRate, const std::string& strWhy) {
    return "the device refused " + std::to_string(nRate) + " baud: " + strWhy;
}
