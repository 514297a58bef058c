/*
 * Builds repeatable byte streams and moves them to and from files. MakeFrame and MakeNoise each
 * start their own generator, so a result depends only on length and seed. Both filter the random
 * bytes, so in a stream joined with Append the pair FF D8 occurs only where a frame starts.
 */
#include "support/TestFrames.h"

#include <fstream>

namespace {

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::size_t MIN_FRAME = 4;

// xorshift64*: fast enough for a hundred megabytes, and the same bytes on every run.
class CRandom {
public:
    // Doubling and adding one makes the state odd, so never zero, from which xorshift would yield
    // zeros for ever. Seeds 0 and 1 start at 1 and 3.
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
    Bytes frame(nLength < MIN_FRAME ? MIN_FRAME : nLength);
    frame[0] = MARKER;
    frame[1] = SOI;
    // Stops before the two end bytes; a four-byte frame has no body, as 2 + 2 < 4 is false.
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
        // Compares with the byte as stored, after any replacement of its own.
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

Bytes ReadFileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    const auto nSize = std::filesystem::file_size(path, ec);
    std::ifstream file(path, std::ios::binary);
    Bytes bytes(ec ? 0 : nSize);
    // A read that comes up short fails the stream, so a partial file is dropped rather than
    // returned.
    if (ec || !file.read(reinterpret_cast<char*>(bytes.data()),
                         static_cast<std::streamsize>(bytes.size()))) {
        return {};
    }
    return bytes;
}

bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file.good();
}
