#include "capture/AviWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Where the fields live that change as the file grows: the headers are laid out once, in Begin.
constexpr std::uint64_t AVIH_DATA = 32;
constexpr std::uint64_t AVIH_TOTAL_FRAMES = AVIH_DATA + 16;
constexpr std::uint64_t AVIH_BUFFER = AVIH_DATA + 28;
constexpr std::uint64_t AVIH_WIDTH = AVIH_DATA + 32;
constexpr std::uint64_t STRL_LIST = 88;
constexpr std::uint64_t STRH_DATA = 108;
constexpr std::uint64_t STRH_LENGTH = STRH_DATA + 32;
constexpr std::uint64_t STRH_BUFFER = STRH_DATA + 36;
constexpr std::uint64_t STRH_FRAME = STRH_DATA + 48;
constexpr std::uint64_t STRF_DATA = 172;
constexpr std::uint64_t INDX_CHUNK = 212;
constexpr std::uint64_t INDX_IN_USE = INDX_CHUNK + 12;
constexpr std::uint64_t INDX_ENTRIES = INDX_CHUNK + 32;
constexpr std::uint64_t SUPER_ENTRY_BYTES = 16;
constexpr std::uint64_t IX_HEADER_BYTES = 8 + 24;
constexpr std::uint64_t IX_ENTRY_BYTES = 8;
constexpr std::uint64_t LEGACY_ENTRY_BYTES = 16;
constexpr std::uint64_t CHUNK_HEADER_BYTES = 8;
constexpr std::uint64_t AVIX_HEADER_BYTES = 24;  // RIFF .... AVIX LIST .... movi
constexpr std::uint32_t DMLH_BYTES = 248;
constexpr std::uint32_t AVIF_HASINDEX = 0x10;
constexpr std::uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr std::uint32_t AVIF_TRUSTCKTYPE = 0x800;
constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;
constexpr std::uint32_t IX_NOT_KEYFRAME = 0x80000000u;
constexpr std::uint8_t AVI_INDEX_OF_INDEXES = 0;
constexpr std::uint8_t AVI_INDEX_OF_CHUNKS = 1;

// Little-endian fields, appended to a buffer.
class CBytes {
public:
    explicit CBytes(std::vector<std::uint8_t>& out) : m_out(out) { m_out.clear(); }
    CBytes& FourCc(const char* psz) {
        for (int i = 0; i < 4; ++i) {
            m_out.push_back(static_cast<std::uint8_t>(psz[i]));
        }
        return *this;
    }
    CBytes& U8(std::uint32_t n) { return Little(n, 1); }
    CBytes& U16(std::uint32_t n) { return Little(n, 2); }
    CBytes& U32(std::uint32_t n) { return Little(n, 4); }
    CBytes& U64(std::uint64_t n) { return Little(n, 8); }
    CBytes& Zeros(std::uint64_t n) {
        m_out.resize(m_out.size() + static_cast<std::size_t>(n), 0);
        return *this;
    }

private:
    CBytes& Little(std::uint64_t n, int nBytes) {
        for (int i = 0; i < nBytes; ++i) {
            m_out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        }
        return *this;
    }
    std::vector<std::uint8_t>& m_out;
};

std::uint64_t Padded(std::uint64_t n) {
    return n + (n & 1);
}

std::uint32_t U32(std::uint64_t n) {
    return static_cast<std::uint32_t>(n);
}

}  // namespace

CAviWriter::CAviWriter(IRecordFile& file, std::uint32_t nRate, std::uint32_t nScale,
                       AviLayout layout)
    : m_file(file), m_nRate(nRate), m_nScale(nScale), m_layout(layout) {}

Outcome CAviWriter::Put(std::uint64_t nAt, std::span<const std::uint8_t> bytes) {
    return m_file.Write(nAt, bytes);
}

Outcome CAviWriter::Put32(std::uint64_t nAt, std::uint32_t nValue) {
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(nValue), static_cast<std::uint8_t>(nValue >> 8),
        static_cast<std::uint8_t>(nValue >> 16), static_cast<std::uint8_t>(nValue >> 24)};
    return Put(nAt, bytes);
}

std::uint64_t CAviWriter::IndexChunkBytes() const {
    return IX_HEADER_BYTES + IX_ENTRY_BYTES * m_layout.nIndexEntries;
}

// One stream of MJPEG pictures, and the room for the index of indexes and the totals of all
// parts (OpenDML), whose counts Commit keeps up to date.
Outcome CAviWriter::Begin(std::int32_t nWidth, std::int32_t nHeight) {
    const std::uint64_t nIndexEnd = INDX_ENTRIES + SUPER_ENTRY_BYTES * m_layout.nIndexChunks;
    const std::uint64_t nMoviAt = nIndexEnd + 12 + 8 + DMLH_BYTES;
    const std::uint32_t nMicroseconds =
        U32(std::uint64_t{1000000} * m_nScale / std::max<std::uint32_t>(m_nRate, 1));
    std::vector<std::uint8_t> header;
    CBytes out(header);
    out.FourCc("RIFF").U32(0).FourCc("AVI ");
    out.FourCc("LIST").U32(U32(nMoviAt - 20)).FourCc("hdrl");
    out.FourCc("avih").U32(56);
    out.U32(nMicroseconds).U32(0).U32(0).U32(AVIF_HASINDEX | AVIF_ISINTERLEAVED | AVIF_TRUSTCKTYPE);
    out.U32(0).U32(0).U32(1).U32(0).U32(0).U32(0).Zeros(16);
    out.FourCc("LIST").U32(U32(nIndexEnd - STRL_LIST - 8)).FourCc("strl");
    out.FourCc("strh").U32(56).FourCc("vids").FourCc("MJPG").U32(0).U16(0).U16(0).U32(0);
    out.U32(m_nScale).U32(m_nRate).U32(0).U32(0).U32(0).U32(0xFFFFFFFFu).U32(0);
    out.U16(0).U16(0).U16(0).U16(0);
    out.FourCc("strf").U32(40).U32(40).U32(0).U32(0).U16(1).U16(24).FourCc("MJPG");
    out.U32(0).U32(0).U32(0).U32(0).U32(0);
    out.FourCc("indx").U32(U32(nIndexEnd - INDX_CHUNK - 8)).U16(4).U16(0);
    header.back() = AVI_INDEX_OF_INDEXES;
    out.U32(0).FourCc("00dc").Zeros(12).Zeros(SUPER_ENTRY_BYTES * m_layout.nIndexChunks);
    out.FourCc("LIST").U32(4 + 8 + DMLH_BYTES).FourCc("odml");
    out.FourCc("dmlh").U32(DMLH_BYTES).Zeros(DMLH_BYTES);
    out.FourCc("LIST").U32(4).FourCc("movi");
    if (Outcome put = Put(0, header); !put) {
        return put;
    }
    m_parts = {Part{0, nMoviAt, 0, 0}};
    m_nEnd = nMoviAt + 12;
    if (Outcome started = StartIndexChunk(); !started) {
        return started;
    }
    if (nWidth > 0 && nHeight > 0) {
        if (Outcome sized = SetSize(nWidth, nHeight); !sized) {
            return sized;
        }
    }
    return Commit();
}

Outcome CAviWriter::SetSize(std::int32_t nWidth, std::int32_t nHeight) {
    const auto nW = static_cast<std::uint32_t>(nWidth);
    const auto nH = static_cast<std::uint32_t>(nHeight);
    std::vector<std::uint8_t> bytes;
    CBytes(bytes).U32(nW).U32(nH);
    Outcome put = Put(AVIH_WIDTH, bytes);
    if (put) {
        CBytes(bytes).U16(0).U16(0).U16(nW).U16(nH);
        put = Put(STRH_FRAME, bytes);
    }
    if (put) {
        CBytes(bytes).U32(nW).U32(nH).U16(1).U16(24).FourCc("MJPG").U32(nW * nH * 3);
        put = Put(STRF_DATA + 4, bytes);
    }
    return put;
}

Outcome CAviWriter::AddPicture(std::span<const std::uint8_t> jpeg, std::uint64_t nTick) {
    Outcome added = AppendEmpty(nTick > m_nTicks ? nTick - m_nTicks : 0);
    if (added) {
        added = AppendPicture(jpeg);
    }
    return added ? Commit() : added;
}

Outcome CAviWriter::Finish(std::uint64_t nEndTick) {
    Outcome finished = AppendEmpty(nEndTick > m_nTicks ? nEndTick - m_nTicks : 0);
    if (finished && !m_bFirstPartEnded) {
        finished = EndFirstPart();
    }
    return finished ? Commit() : finished;
}

// Empty chunks are all alike: a run of them is one write, and one write of its index entries.
Outcome CAviWriter::AppendEmpty(std::uint64_t nCount) {
    while (nCount > 0) {
        std::uint64_t nFits = 0;
        if (Outcome room = MakeRoom(CHUNK_HEADER_BYTES, nCount, &nFits); !room) {
            return room;
        }
        std::vector<std::uint8_t> chunks(static_cast<std::size_t>(nFits * CHUNK_HEADER_BYTES), 0);
        for (std::size_t nAt = 0; nAt < chunks.size(); nAt += CHUNK_HEADER_BYTES) {
            std::memcpy(&chunks[nAt], "00dc", 4);
        }
        if (Outcome put = Put(m_nEnd, chunks); !put) {
            return put;
        }
        IndexChunk& index = m_indexChunks.back();
        std::vector<std::uint8_t> entries;
        CBytes out(entries);
        for (std::uint64_t i = 0; i < nFits; ++i) {
            out.U32(U32(m_nEnd + CHUNK_HEADER_BYTES * (i + 1) - index.nBase)).U32(IX_NOT_KEYFRAME);
        }
        const std::uint64_t nEntryAt =
            index.nAt + IX_HEADER_BYTES + IX_ENTRY_BYTES * index.nEntries;
        if (Outcome put = Put(nEntryAt, entries); !put) {
            return put;
        }
        Indexed(m_nEnd, 0, nFits);
        m_nEnd += CHUNK_HEADER_BYTES * nFits;
        nCount -= nFits;
    }
    return Outcome::Ok();
}

// The chunk's header, the picture and its padding go in one write.
Outcome CAviWriter::AppendPicture(std::span<const std::uint8_t> jpeg) {
    const std::uint64_t nChunkBytes = CHUNK_HEADER_BYTES + Padded(jpeg.size());
    std::uint64_t nFits = 0;
    if (Outcome room = MakeRoom(nChunkBytes, 1, &nFits); !room) {
        return room;
    }
    CBytes(m_scratch).FourCc("00dc").U32(U32(jpeg.size()));
    m_scratch.resize(static_cast<std::size_t>(nChunkBytes), 0);
    std::copy(jpeg.begin(), jpeg.end(), m_scratch.begin() + CHUNK_HEADER_BYTES);
    if (Outcome put = Put(m_nEnd, m_scratch); !put) {
        return put;
    }
    IndexChunk& index = m_indexChunks.back();
    std::vector<std::uint8_t> entry;
    CBytes(entry).U32(U32(m_nEnd + CHUNK_HEADER_BYTES - index.nBase)).U32(U32(jpeg.size()));
    if (Outcome put = Put(index.nAt + IX_HEADER_BYTES + IX_ENTRY_BYTES * index.nEntries, entry);
        !put) {
        return put;
    }
    Indexed(m_nEnd, U32(jpeg.size()), 1);
    m_nEnd += nChunkBytes;
    m_nLargest = std::max(m_nLargest, U32(jpeg.size()));
    ++m_nPictures;
    return Outcome::Ok();
}

void CAviWriter::Indexed(std::uint64_t nChunkAt, std::uint32_t nSize, std::uint64_t nCount) {
    m_indexChunks.back().nEntries += U32(nCount);
    m_nTicks += nCount;
    m_nPartChunks += nCount;
    if (m_bFirstPartEnded) {
        return;
    }
    const std::uint32_t nOffset = U32(nChunkAt - (m_parts.front().nMoviAt + 8));
    // The run goes on while empty chunks follow each other; an index chunk between them starts
    // another, as the run's entries are found by counting from its first.
    if (nSize == 0 && !m_legacy.empty() && m_legacy.back().nSize == 0 &&
        nOffset == m_legacy.back().nOffset + CHUNK_HEADER_BYTES * m_legacy.back().nCount) {
        m_legacy.back().nCount += nCount;
    } else {
        m_legacy.push_back({nOffset, nSize, nCount});
    }
    m_nLegacyEntries += nCount;
}

std::uint64_t CAviWriter::ChunksThatFit(std::uint64_t nChunkBytes) const {
    const std::uint64_t nIndexRoom = m_layout.nIndexEntries - m_indexChunks.back().nEntries;
    return std::min(nIndexRoom, PartRoom(nChunkBytes));
}

std::uint64_t CAviWriter::PartRoom(std::uint64_t nChunkBytes) const {
    // The first part keeps room for its legacy index, which it ends with.
    const std::uint64_t nPerChunk = nChunkBytes + (m_bFirstPartEnded ? 0 : LEGACY_ENTRY_BYTES);
    std::uint64_t nUsed = m_nEnd - m_parts.back().nRiffAt;
    if (!m_bFirstPartEnded) {
        nUsed += CHUNK_HEADER_BYTES + LEGACY_ENTRY_BYTES * m_nLegacyEntries;
    }
    return nUsed >= m_layout.nPartBytes ? 0 : (m_layout.nPartBytes - nUsed) / nPerChunk;
}

// A full index chunk is followed by a new one while the part has room for it and a chunk; a
// full part by the next part. A picture larger than a part gets a part to itself.
Outcome CAviWriter::MakeRoom(std::uint64_t nChunkBytes, std::uint64_t nCount,
                             std::uint64_t* pFits) {
    for (;;) {
        const std::uint64_t nFits = ChunksThatFit(nChunkBytes);
        if (nFits > 0) {
            *pFits = std::min(nFits, nCount);
            return Outcome::Ok();
        }
        const bool bIndexFull = m_indexChunks.back().nEntries == m_layout.nIndexEntries;
        if (m_nPartChunks == 0 && !bIndexFull) {
            *pFits = 1;
            return Outcome::Ok();
        }
        if (bIndexFull && PartRoom(IndexChunkBytes() + nChunkBytes) > 0) {
            if (Outcome started = StartIndexChunk(); !started) {
                return started;
            }
            continue;
        }
        if (Outcome started = StartPart(); !started) {
            return started;
        }
    }
}

// Room for all its entries, zeros until they come: the chunk never moves or grows, and its
// count says how many are real.
Outcome CAviWriter::StartIndexChunk() {
    if (m_indexChunks.size() == m_layout.nIndexChunks) {
        return Outcome::Failed("the recording is as long as one file can hold", EFBIG);
    }
    const std::uint64_t nBase = m_parts.back().nMoviAt;
    std::vector<std::uint8_t> chunk;
    CBytes(chunk)
        .FourCc("ix00")
        .U32(U32(IndexChunkBytes() - 8))
        .U16(2)                   // wLongsPerEntry
        .U8(0)                    // bIndexSubType
        .U8(AVI_INDEX_OF_CHUNKS)  // bIndexType: readers skip an index of another type
        .U32(0)
        .FourCc("00dc")
        .U64(nBase)
        .U32(0)
        .Zeros(IX_ENTRY_BYTES * m_layout.nIndexEntries);
    if (Outcome put = Put(m_nEnd, chunk); !put) {
        return put;
    }
    std::vector<std::uint8_t> entry;
    CBytes(entry).U64(m_nEnd).U32(U32(IndexChunkBytes())).U32(0);
    const std::uint64_t nEntryAt = INDX_ENTRIES + SUPER_ENTRY_BYTES * m_indexChunks.size();
    if (Outcome put = Put(nEntryAt, entry); !put) {
        return put;
    }
    m_indexChunks.push_back({m_nEnd, nBase, 0});
    m_nEnd += IndexChunkBytes();
    return Outcome::Ok();
}

Outcome CAviWriter::StartPart() {
    if (!m_bFirstPartEnded) {
        if (Outcome ended = EndFirstPart(); !ended) {
            return ended;
        }
    } else {
        m_parts.back().nMoviEnd = m_nEnd;
        m_parts.back().nRiffEnd = m_nEnd;
    }
    std::vector<std::uint8_t> header;
    CBytes(header).FourCc("RIFF").U32(AVIX_HEADER_BYTES - 8).FourCc("AVIX");
    CBytes(m_scratch).FourCc("LIST").U32(4).FourCc("movi");
    header.insert(header.end(), m_scratch.begin(), m_scratch.end());
    if (Outcome put = Put(m_nEnd, header); !put) {
        return put;
    }
    m_parts.push_back({m_nEnd, m_nEnd + 12, 0, 0});
    m_nEnd += AVIX_HEADER_BYTES;
    m_nPartChunks = 0;
    return StartIndexChunk();
}

// The legacy index closes the first part: players that know only AVI 1.0 play that part. It goes
// out in pieces (AviLayout::nLegacyPieceEntries) into a JUNK chunk the file is first grown to
// hold, and is named idx1 only once whole. A reader that scans a film cut off meanwhile skips
// the chunk, which lies within the file, where its entries, read as chunk headers ("00dc", then
// the flags as a size), would be taken for pictures.
Outcome CAviWriter::EndFirstPart() {
    const std::uint64_t nIndexBytes = LEGACY_ENTRY_BYTES * m_nLegacyEntries;
    std::vector<std::uint8_t> piece;
    CBytes out(piece);
    out.FourCc("JUNK").U32(U32(nIndexBytes));
    if (Outcome grown = m_file.Truncate(m_nEnd + CHUNK_HEADER_BYTES + nIndexBytes); !grown) {
        return grown;
    }
    std::uint64_t nAt = m_nEnd;
    for (const LegacyRun& run : m_legacy) {
        for (std::uint64_t i = 0; i < run.nCount; ++i) {
            out.FourCc("00dc")
                .U32(run.nSize > 0 ? AVIIF_KEYFRAME : 0)
                .U32(U32(run.nOffset + CHUNK_HEADER_BYTES * i))
                .U32(run.nSize);
            if (piece.size() >= LEGACY_ENTRY_BYTES * m_layout.nLegacyPieceEntries) {
                if (Outcome put = Put(nAt, piece); !put) {
                    return put;
                }
                nAt += piece.size();
                piece.clear();
            }
        }
    }
    if (Outcome put = Put(nAt, piece); !put) {
        return put;
    }
    nAt += piece.size();
    CBytes(piece).FourCc("idx1");
    if (Outcome put = Put(m_nEnd, piece); !put) {
        return put;
    }
    m_parts.front().nMoviEnd = m_nEnd;
    m_nEnd = nAt;
    m_parts.front().nRiffEnd = m_nEnd;
    m_bFirstPartEnded = true;
    m_nFirstPartTicks = m_nTicks;
    return Outcome::Ok();
}

Outcome CAviWriter::Commit() {
    Outcome written = WriteCounts();
    if (written) {
        Remember();
    }
    return written;
}

void CAviWriter::Remember() {
    m_committed.nEnd = m_nEnd;
    m_committed.nTicks = m_nTicks;
    m_committed.nPictures = m_nPictures;
    m_committed.nParts = m_parts.size();
    m_committed.nIndexChunks = m_indexChunks.size();
    m_committed.nLastEntries = m_indexChunks.back().nEntries;
    m_committed.nLegacyRuns = m_legacy.size();
    m_committed.nLastRunCount = m_legacy.empty() ? 0 : m_legacy.back().nCount;
    m_committed.nLegacyEntries = m_nLegacyEntries;
    m_committed.nLargest = m_nLargest;
    m_committed.nPartChunks = m_nPartChunks;
    m_committed.bFirstPartEnded = m_bFirstPartEnded;
    if (m_bFirstPartEnded) {
        m_legacy.clear();
        m_legacy.shrink_to_fit();
    }
}

// Index chunks and parts that came since the last commit, and the one open now, get their
// counts; then the totals.
Outcome CAviWriter::WriteCounts() {
    Outcome put = Outcome::Ok();
    const std::size_t nFirstIndex = m_committed.nIndexChunks > 0 ? m_committed.nIndexChunks - 1 : 0;
    for (std::size_t i = nFirstIndex; put && i < m_indexChunks.size(); ++i) {
        put = Put32(m_indexChunks[i].nAt + 12, m_indexChunks[i].nEntries);
        if (put) {
            put = Put32(INDX_ENTRIES + SUPER_ENTRY_BYTES * i + 12, m_indexChunks[i].nEntries);
        }
    }
    if (put) {
        put = Put32(INDX_IN_USE, U32(m_indexChunks.size()));
    }
    const std::size_t nFirstPart = m_committed.nParts > 0 ? m_committed.nParts - 1 : 0;
    for (std::size_t i = nFirstPart; put && i < m_parts.size(); ++i) {
        const Part& part = m_parts[i];
        const bool bOpen = i + 1 == m_parts.size() && (i > 0 || !m_bFirstPartEnded);
        put = Put32(part.nMoviAt + 4, U32((bOpen ? m_nEnd : part.nMoviEnd) - part.nMoviAt - 8));
        if (put) {
            put = Put32(part.nRiffAt + 4, U32((bOpen ? m_nEnd : part.nRiffEnd) - part.nRiffAt - 8));
        }
    }
    if (put) {
        put = Put32(STRH_LENGTH, U32(m_nTicks));
    }
    if (put) {
        const std::uint64_t nDmlhAt = INDX_ENTRIES + SUPER_ENTRY_BYTES * m_layout.nIndexChunks + 20;
        put = Put32(nDmlhAt, U32(m_nTicks));
    }
    if (put) {
        put = Put32(AVIH_TOTAL_FRAMES, U32(m_bFirstPartEnded ? m_nFirstPartTicks : m_nTicks));
    }
    if (put && m_nLargest != m_committed.nLargest) {
        put = Put32(AVIH_BUFFER, m_nLargest);
        if (put) {
            put = Put32(STRH_BUFFER, m_nLargest);
        }
    }
    return put;
}

// Everything past the last commit goes: the picture a full disk cut, an index chunk or a part
// begun for it. The first part's legacy index comes last, as it needs room the disk may not
// have; without it the file still plays from its OpenDML index.
Outcome CAviWriter::Salvage() {
    RollBack();
    if (Outcome cut = m_file.Truncate(m_nEnd); !cut) {
        return cut;
    }
    // The counts are in place, so rewriting them needs no room on the disk.
    m_committed.nParts = 1;
    m_committed.nIndexChunks = 1;
    if (Outcome written = WriteCounts(); !written) {
        return written;
    }
    Remember();
    if (m_bFirstPartEnded) {
        return Outcome::Ok();
    }
    if (EndFirstPart() && Commit()) {
        return Outcome::Ok();
    }
    // No room even for that: the file ends with its last picture, as committed.
    RollBack();
    if (Outcome cut = m_file.Truncate(m_nEnd); !cut) {
        return cut;
    }
    return WriteCounts();
}

void CAviWriter::RollBack() {
    m_nEnd = m_committed.nEnd;
    m_nTicks = m_committed.nTicks;
    m_nPictures = m_committed.nPictures;
    m_parts.resize(m_committed.nParts);
    m_indexChunks.resize(m_committed.nIndexChunks);
    m_indexChunks.back().nEntries = m_committed.nLastEntries;
    m_nLargest = m_committed.nLargest;
    m_nPartChunks = m_committed.nPartChunks;
    m_bFirstPartEnded = m_committed.bFirstPartEnded;
    if (!m_bFirstPartEnded) {
        m_legacy.resize(m_committed.nLegacyRuns);
        if (!m_legacy.empty()) {
            m_legacy.back().nCount = m_committed.nLastRunCount;
        }
        m_nLegacyEntries = m_committed.nLegacyEntries;
    }
}
