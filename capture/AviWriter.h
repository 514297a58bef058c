// Writes JPEG pictures as one MJPEG AVI stream, byte for byte, at the times they are given.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/Outcome.h"
#include "files/IRecordFile.h"

// How a file is cut up. The defaults are what players expect; tests pass small ones to cross
// every boundary with a small file.
struct AviLayout {
    // A RIFF part, the first with its legacy index, stays within this many bytes: 1 GiB, where
    // players that know only the first part's legacy index still play that part. Up to 2 GiB.
    std::uint64_t nPartBytes = std::uint64_t{1} << 30;
    // Entries an index chunk holds: each reserves its room when it starts, so the index grows in
    // place and no crash leaves a half-written one.
    std::uint32_t nIndexEntries = 16384;
    // Index chunks the header's index of indexes has room for. At 30 ticks a second and the
    // default sizes, a chunk covers over nine minutes and each 1 GiB part starts one more: a
    // film of about 600 hours.
    std::uint32_t nIndexChunks = 4096;
    // The first part's legacy index goes to the file this many entries at a time (1 MiB), so a
    // part's index of millions of entries takes no more memory than that.
    std::uint32_t nLegacyPieceEntries = 65536;
};

// An AVI 2.0 (OpenDML) file with one video stream, each picture a chunk as it came. Time goes
// in ticks of nScale / nRate seconds; a picture holds the screen until the next, the ticks
// between filled with empty chunks, which players read as "the picture before again", as
// variable-rate AVI writers do.
//
// Safe when cut off: every picture is written beyond what the headers declare, then indexed in
// room reserved before, and only then do the counts and sizes take it in, so a file cut off
// anywhere (a kill, a crash) reads as it stood after its last whole picture, with an index. Sync
// brings that to the disk. A part that grows past AviLayout::nPartBytes ends with its legacy
// index (the first part only) and the next begins ("AVIX").
//
// After a refused write (a full disk, a folder gone), Salvage cuts the file back to its last
// whole picture and makes every count say so. The owner's thread only.
class CAviWriter {
public:
    // nRate / nScale ticks a second; file outlives the writer.
    CAviWriter(IRecordFile& file, std::uint32_t nRate, std::uint32_t nScale, AviLayout layout = {});

    // Writes the headers for pictures of nWidth x nHeight (0 x 0: not known yet).
    Outcome Begin(std::int32_t nWidth, std::int32_t nHeight);
    // The picture size in the headers, for a file begun without it.
    Outcome SetSize(std::int32_t nWidth, std::int32_t nHeight);
    // jpeg shown from tick nTick on, which is no earlier than GetTicks(); the one before holds
    // until then.
    Outcome AddPicture(std::span<const std::uint8_t> jpeg, std::uint64_t nTick);
    // The last picture holds until nEndTick; the first part gets its legacy index.
    Outcome Finish(std::uint64_t nEndTick);
    // After a refusal: back to the last whole picture, counts and sizes saying so, and the
    // legacy index if there is room.
    Outcome Salvage();
    Outcome Sync() { return m_file.Sync(); }

    // Ticks written so far: where the next picture may go.
    std::uint64_t GetTicks() const { return m_nTicks; }
    std::uint64_t GetPictures() const { return m_nPictures; }
    std::uint64_t GetBytes() const { return m_nEnd; }

private:
    struct Part {
        std::uint64_t nRiffAt;  // its "RIFF"
        std::uint64_t nMoviAt;  // its movie list's "LIST"
        // Where its movie list and the part end, once it has ended.
        std::uint64_t nMoviEnd;
        std::uint64_t nRiffEnd;
    };
    struct IndexChunk {
        std::uint64_t nAt;  // its "ix00"
        std::uint64_t nBase;
        std::uint32_t nEntries;
    };
    // Chunks of the first part in a row, for its legacy index: a picture, or empty chunks
    // (8 bytes each, so a long gap costs one entry here).
    struct LegacyRun {
        std::uint32_t nOffset;  // the first's "00dc", from the first part's "movi"
        std::uint32_t nSize;    // 0 for empty chunks
        std::uint64_t nCount;
    };
    // What the headers declare: a refused write goes back to this.
    struct Committed {
        std::uint64_t nEnd = 0;
        std::uint64_t nTicks = 0;
        std::uint64_t nPictures = 0;
        std::size_t nParts = 0;
        std::size_t nIndexChunks = 0;
        std::uint32_t nLastEntries = 0;
        std::size_t nLegacyRuns = 0;
        std::uint64_t nLastRunCount = 0;
        std::uint64_t nLegacyEntries = 0;
        std::uint32_t nLargest = 0;
        std::uint64_t nPartChunks = 0;
        bool bFirstPartEnded = false;
    };

    // nCount empty chunks at the end, indexed.
    Outcome AppendEmpty(std::uint64_t nCount);
    Outcome AppendPicture(std::span<const std::uint8_t> jpeg);
    // How many of nCount chunks of nChunkBytes each go in the current part and index chunk,
    // starting a new one of either when none does: at least one.
    Outcome MakeRoom(std::uint64_t nChunkBytes, std::uint64_t nCount, std::uint64_t* pFits);
    std::uint64_t ChunksThatFit(std::uint64_t nChunkBytes) const;
    // Chunks of nChunkBytes the current part has room for, its index chunks aside.
    std::uint64_t PartRoom(std::uint64_t nChunkBytes) const;
    std::uint64_t IndexChunkBytes() const;
    void Indexed(std::uint64_t nChunkAt, std::uint32_t nSize, std::uint64_t nCount);
    Outcome StartPart();
    Outcome EndFirstPart();
    Outcome StartIndexChunk();
    // The counts and sizes as they stand: what makes the written pictures readable.
    Outcome Commit();
    // What the headers now declare.
    void Remember();
    // Back to what the last commit declared.
    void RollBack();
    Outcome WriteCounts();
    Outcome Put(std::uint64_t nAt, std::span<const std::uint8_t> bytes);
    Outcome Put32(std::uint64_t nAt, std::uint32_t nValue);

    IRecordFile& m_file;
    std::uint32_t m_nRate;
    std::uint32_t m_nScale;
    AviLayout m_layout;
    std::uint64_t m_nEnd = 0;  // where the next chunk goes
    std::uint64_t m_nTicks = 0;
    std::uint64_t m_nPictures = 0;
    std::uint32_t m_nLargest = 0;  // the largest chunk, which players size their buffer by
    std::vector<Part> m_parts;
    std::vector<IndexChunk> m_indexChunks;
    std::vector<LegacyRun> m_legacy;     // the first part's chunks, while it is open
    std::uint64_t m_nLegacyEntries = 0;  // the chunks m_legacy stands for
    bool m_bFirstPartEnded = false;
    std::uint64_t m_nFirstPartTicks = 0;
    std::uint64_t m_nPartChunks = 0;      // in the current part
    std::vector<std::uint8_t> m_scratch;  // a chunk or a run of index entries, written at once
    Committed m_committed;
};
