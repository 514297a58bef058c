#include "tools/camsim/LineFaults.h"

#include <cmath>

namespace {

bool IsEveryNth(std::int64_t nNumber, std::int64_t nEvery) {
    return nEvery > 0 && nNumber > 0 && nNumber % nEvery == 0;
}

}  // namespace

CLineFaults::CLineFaults(const LineFaultSettings& settings)
    : m_settings(settings),
      m_engine(settings.nSeed),
      // The engine gives 2^32 equally likely values; a rate below 1 keeps the bound below that.
      m_nDropBelow(static_cast<std::uint64_t>(std::ldexp(settings.dDropRate, 32))) {}

bool CLineFaults::CutEndMarker(std::vector<std::uint8_t>& image, std::int64_t nImage) const {
    const std::size_t nSize = image.size();
    if (!IsEveryNth(nImage, m_settings.nLoseEoiEvery) || nSize < 2 || image[nSize - 2] != 0xFF ||
        image[nSize - 1] != 0xD9) {
        return false;
    }
    image.resize(nSize - 2);
    return true;
}

bool CLineFaults::IgnoresRequest(std::int64_t nRequest) const {
    return IsEveryNth(nRequest, m_settings.nLoseRequestEvery);
}

std::size_t CLineFaults::DropBytes(std::vector<std::uint8_t>& bytes) {
    if (m_nDropBelow == 0) {
        return 0;
    }
    // One draw per byte in order, so the losses depend on the seed alone.
    std::size_t nKept = 0;
    for (const std::uint8_t b : bytes) {
        if (m_engine() >= m_nDropBelow) {
            bytes[nKept++] = b;
        }
    }
    const std::size_t nDropped = bytes.size() - nKept;
    bytes.resize(nKept);
    return nDropped;
}
