/*
 * Fills a buffer with bytes from a seeded engine, whose state carries over, so successive calls
 * continue one sequence.
 */
#include "tools/camsim/NoiseSource.h"

CNoiseSource::CNoiseSource(std::uint32_t nSeed) : m_engine(nSeed) {}

std::vector<std::uint8_t> CNoiseSource::Make(std::int32_t nLength) {
    std::uniform_int_distribution<int> byteDistribution(0x00, 0xFE);
    // A negative length gives no bytes.
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(nLength < 0 ? 0 : nLength));
    for (std::uint8_t& b : noise) {
        b = static_cast<std::uint8_t>(byteDistribution(m_engine));
    }
    return noise;
}
