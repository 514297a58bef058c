/*
 * Builds repeatable camera bytes: MakeFrame and MakeNoise each seed a generator of their own, so
 * the same length and seed give the same bytes, and Append joins such parts into one stream.
 */
#include "TestStream.h"

namespace TestStream {

namespace {

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;

// xorshift64*: fast enough for a hundred megabytes, and the same bytes on every run.
class CRandom {
public:
    // The state must not be zero, or the shifts would yield zero forever; this keeps it odd, with
    // seeds 0 and 1 starting at 1 and 3.
    explicit CRandom(std::uint64_t nSeed) : m_nState(nSeed * 2 + 1) {}
    std::uint8_t Next() {
        m_nState ^= m_nState >> 12;
        m_nState ^= m_nState << 25;
        m_nState ^= m_nState >> 27;
        return static_cast<std::uint8_t>((m_nState * 0x2545F4914F6CDD1DULL) >> 56);
    }

private:
    std::uint64_t m_nState;
};

}  // namespace

Bytes MakeFrame(std::size_t nLength, std::uint64_t nSeed) {
    CRandom random(nSeed);
    // Lengths below 4 still give both markers, with nothing between them.
    Bytes frame(nLength < 4 ? 4 : nLength);
    frame[0] = MARKER;
    frame[1] = SOI;
    for (std::size_t i = 2; i + 2 < frame.size(); ++i) {
        const std::uint8_t b = random.Next();
        frame[i] = b == MARKER ? 0 : b;
    }
    frame[frame.size() - 2] = MARKER;
    frame[frame.size() - 1] = EOI;
    return frame;
}

Bytes MakeNoise(std::size_t nLength, std::uint64_t nSeed) {
    CRandom random(nSeed);
    Bytes noise(nLength);
    for (std::size_t i = 0; i < nLength; ++i) {
        std::uint8_t b = random.Next();
        // Looks at the stored byte, so a pair is caught as its second half arrives.
        if (i > 0 && noise[i - 1] == MARKER && b == SOI) {
            b = EOI;  // a stray end marker is fair noise
        }
        noise[i] = b;
    }
    if (nLength > 0 && noise.back() == MARKER) {
        noise.back() = 0;
    }
    return noise;
}

void Append(Bytes& stream, const Bytes& part) {
    stream.insert(stream.end(), part.begin(), part.end());
}

}  // namespace TestStream
