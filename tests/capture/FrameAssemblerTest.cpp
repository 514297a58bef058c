#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "capture/FrameAssembler.h"
#include "support/AssemblerRuns.h"
#include "support/TestFrames.h"
#include "support/TestImages.h"

namespace {

struct Fed {
    std::vector<PushResult> results;
    std::vector<Bytes> frames;  // every completed frame, in order
};

Fed Feed(CFrameAssembler& assembler, const Bytes& stream) {
    Fed fed;
    for (std::uint8_t b : stream) {
        const PushResult r = assembler.PushByte(b);
        fed.results.push_back(r);
        if (r.bFrameComplete) {
            const std::uint8_t* p = assembler.GetFrameData();
            fed.frames.emplace_back(p, p + assembler.GetFrameLength());
        }
    }
    return fed;
}

struct MarkerCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
};

void PrintTo(const MarkerCase& c, std::ostream* pOut) {
    *pOut << c.name;
}

class MarkerRules : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerRules, CompletesExactlyTheseFrames) {
    CFrameAssembler assembler;
    EXPECT_EQ(Feed(assembler, GetParam().stream).frames, GetParam().frames);
}

const MarkerCase MARKER_CASES[] = {
    MarkerCase{"IdleBytesOnly", {0x00, 0x12, 0xFF, 0x00}, {}},
    MarkerCase{
        "OneFrame", {0xFF, 0xD8, 0xAA, 0xBB, 0xFF, 0xD9}, {{0xFF, 0xD8, 0xAA, 0xBB, 0xFF, 0xD9}}},
    MarkerCase{"StartInsideFrameIsData",
               {0xFF, 0xD8, 0x01, 0xFF, 0xD8, 0x02, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0x01, 0xFF, 0xD8, 0x02, 0xFF, 0xD9}}},
    MarkerCase{
        "DoubleFfStarts", {0xFF, 0xFF, 0xD8, 0x07, 0xFF, 0xD9}, {{0xFF, 0xD8, 0x07, 0xFF, 0xD9}}},
    MarkerCase{"EndThenD8DoesNotStart", {0xFF, 0xD9, 0xD8, 0x07, 0xFF, 0xD9}, {}},
    MarkerCase{"EndWhileIdleBeforeAnyFrame", {0xFF, 0xD9}, {}},
    MarkerCase{"EndWhileIdleAfterFrame",
               {0xFF, 0xD8, 0x01, 0xFF, 0xD9, 0x00, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0x01, 0xFF, 0xD9}}},
    // A thumbnail's own end marker cuts the image, and the image's final one
    // completes nothing more.
    MarkerCase{"ThumbnailCutsOnce",
               {0xFF, 0xD8, 0x01, 0xFF, 0xD8, 0x02, 0xFF, 0xD9, 0x03, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0x01, 0xFF, 0xD8, 0x02, 0xFF, 0xD9}}},
    MarkerCase{"TwoFramesWithGap",
               {0xFF, 0xD8, 0x01, 0xFF, 0xD9, 0x55, 0xFF, 0xD8, 0x02, 0x03, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0x01, 0xFF, 0xD9}, {0xFF, 0xD8, 0x02, 0x03, 0xFF, 0xD9}}},
    // From here on the frames look like JPEG images and follow their structure.
    MarkerCase{"EndRightAfterStart", {0xFF, 0xD8, 0xFF, 0xD9}, {{0xFF, 0xD8, 0xFF, 0xD9}}},
    MarkerCase{"SegmentPayloadIsData",
               {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9}}},
    MarkerCase{"FillStuffingAndRestartsInCodedData",
               {0xFF, 0xD8, 0xFF, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0x00, 0xFF, 0xD3, 0x01, 0xFF,
                0xFF, 0xD9},
               {{0xFF, 0xD8, 0xFF, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0x00, 0xFF, 0xD3, 0x01, 0xFF,
                 0xFF, 0xD9}}},
    MarkerCase{"TablesBetweenScans",
               {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0xC4, 0x00,
                0x04, 0xFF, 0xD9, 0xFF, 0xDA, 0x00, 0x02, 0x22, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0xC4, 0x00,
                 0x04, 0xFF, 0xD9, 0xFF, 0xDA, 0x00, 0x02, 0x22, 0xFF, 0xD9}}},
    MarkerCase{"StartInCodedDataDropsTheFrame",
               {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x22,
                0xFF, 0xD9},
               {{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x22, 0xFF, 0xD9}}},
    // Not JPEG after all: the plain rule for the rest of the frame.
    MarkerCase{"SecondStartBeforeAnyScan",
               {0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9}}},
    MarkerCase{"LengthBelowTwo",
               {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD8, 0x33, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD8, 0x33, 0xFF, 0xD9}}},
    MarkerCase{"NoMarkerAfterSegment",
               {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x03, 0x44, 0x55, 0xFF, 0xD8, 0xFF, 0xD9},
               {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x03, 0x44, 0x55, 0xFF, 0xD8, 0xFF, 0xD9}}}};

INSTANTIATE_TEST_SUITE_P(Stream, MarkerRules, testing::ValuesIn(MARKER_CASES),
                         [](const testing::TestParamInfo<MarkerCase>& info) {
                             return std::string(info.param.name);
                         });

Bytes ReadTestData(const char* pszName) {
    const Bytes bytes = ReadTestImage(pszName);
    if (bytes.size() < 4) {
        ADD_FAILURE() << "cannot read " << pszName;
    }
    return bytes;
}

Bytes Baseline() {
    return ReadTestData("plasma_320x240.jpg");
}
Bytes Progressive() {
    return ReadTestData("plasma_320x240_progressive.jpg");
}
Bytes Restarts() {
    return ReadTestData("plasma_320x240_restart.jpg");
}
Bytes WithThumbnail() {
    return WithExifThumbnail(Baseline(), ReadTestData("quadrants_64x48.jpg"));
}

Bytes WithoutEnd(const Bytes& image) {
    return Bytes(image.begin(), image.end() - 2);
}

// Segments whose payloads together outgrow the buffer. They hold FF D9, which would end a
// frame that did not follow the segments, and no FF D8, so nothing starts after the abandon.
Bytes RunawaySegments() {
    Bytes frame = {0xFF, 0xD8};
    while (frame.size() <= static_cast<std::size_t>(FRAME_BUFFER_SIZE)) {
        Append(frame, {0xFF, 0xE2, 0xFF, 0xFF});
        for (int i = 0; i < 0xFFFD; ++i) {
            frame.push_back(i % 3 == 0 ? 0x12 : (i % 3 == 1 ? 0xFF : 0xD9));
        }
    }
    return frame;
}

struct FileCase {
    const char* name;
    Bytes (*before)();  // bytes ahead of the image that must not complete anything
    Bytes (*image)();
};

void PrintTo(const FileCase& c, std::ostream* pOut) {
    *pOut << c.name;
}

class RealImages : public testing::TestWithParam<FileCase> {};

// Each image completes once, byte for byte, on its own and with line noise around it.
TEST_P(RealImages, CompleteExactlyTheImage) {
    const Bytes image = GetParam().image();
    for (const bool bNoise : {false, true}) {
        SCOPED_TRACE(bNoise ? "with noise" : "alone");
        Bytes stream = bNoise ? MakeNoise(500, 3) : Bytes{};
        Append(stream, GetParam().before());
        Append(stream, image);
        if (bNoise) {
            Append(stream, MakeNoise(500, 4));
        }
        CFrameAssembler assembler;
        const Fed fed = Feed(assembler, stream);
        ASSERT_EQ(fed.frames.size(), 1u);
        EXPECT_EQ(fed.frames[0], image);
    }
}

Bytes Nothing() {
    return {};
}
Bytes BaselineWithoutEnd() {
    return WithoutEnd(Baseline());
}
Bytes ThumbnailPhotoWithoutEnd() {
    return WithoutEnd(WithThumbnail());
}
Bytes RestartsWithoutEnd() {
    return WithoutEnd(Restarts());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealImages,
    testing::Values(FileCase{"Baseline", Nothing, Baseline},
                    FileCase{"Progressive", Nothing, Progressive},
                    FileCase{"RestartIntervals", Nothing, Restarts},
                    FileCase{"ExifThumbnail", Nothing, WithThumbnail},
                    FileCase{"LostEndThenBaseline", BaselineWithoutEnd, Baseline},
                    FileCase{"LostEndThenProgressive", RestartsWithoutEnd, Progressive},
                    FileCase{"LostEndOfThumbnailPhoto", ThumbnailPhotoWithoutEnd, WithThumbnail},
                    FileCase{"SegmentsPastBufferLimit", RunawaySegments, Baseline}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// The partial frame goes without a completion, and the D8 that restarts gets no progress
// position, as a start from idle.
TEST(FrameAssembler, StartInCodedDataRestartsAtThatMarker) {
    CFrameAssembler assembler;
    Feed(assembler, BaselineWithoutEnd());
    EXPECT_FALSE(assembler.PushByte(0xFF).bFrameComplete);
    const PushResult start = assembler.PushByte(0xD8);
    EXPECT_FALSE(start.bProgress);
    EXPECT_FALSE(start.bFrameComplete);
    EXPECT_EQ(assembler.GetFrameLength(), 2);
    EXPECT_EQ(Bytes(assembler.GetFrameData(), assembler.GetFrameData() + 2), (Bytes{0xFF, 0xD8}));
}

TEST(FrameAssembler, ProgressOnlyForCopiedBytesAndCompletionWithTheLastByte) {
    CFrameAssembler assembler;
    const Fed fed = Feed(assembler, {0x00, 0xFF, 0xD8, 0xAA, 0xBB, 0xFF, 0xD9});
    const std::vector<bool> progress = {false, false, false, true, true, true, true};
    for (std::size_t i = 0; i < fed.results.size(); ++i) {
        EXPECT_EQ(fed.results[i].bProgress, progress[i]) << "byte " << i;
        EXPECT_EQ(fed.results[i].bFrameComplete, i == 6) << "byte " << i;
        if (fed.results[i].bProgress) {
            EXPECT_EQ(fed.results[i].nProgressPos, 0);
        }
    }
}

TEST(FrameAssembler, MarkerSplitAcrossDrainsIsRecognised) {
    CFrameAssembler assembler;
    Feed(assembler, {0x10, 0xFF});
    Feed(assembler, {0xD8, 0x42, 0xFF});
    const Fed fed = Feed(assembler, {0xD9});
    ASSERT_EQ(fed.frames.size(), 1u);
    EXPECT_EQ(fed.frames[0], (Bytes{0xFF, 0xD8, 0x42, 0xFF, 0xD9}));
}

// The positions follow the single-precision sum of 0.01 steps, including its wrap after
// exactly 10,000 copied bytes, and carry on across frames.
TEST(FrameAssembler, ProgressPositionsFollowTheStreamAcrossFrames) {
    CFrameAssembler assembler;
    assembler.PushByte(0xFF);
    assembler.PushByte(0xD8);
    std::vector<std::int32_t> positions;
    for (int i = 0; i < 20000; ++i) {
        // Frames of 300 data bytes, split so that every frame boundary falls mid-count.
        if (i % 300 == 299) {
            positions.push_back(assembler.PushByte(0xFF).nProgressPos);
            const PushResult end = assembler.PushByte(0xD9);
            ASSERT_TRUE(end.bFrameComplete);
            positions.push_back(end.nProgressPos);
            assembler.PushByte(0xFF);
            ASSERT_FALSE(assembler.PushByte(0xD8).bProgress);
            i += 1;
            continue;
        }
        const PushResult r = assembler.PushByte(0x00);
        ASSERT_TRUE(r.bProgress);
        positions.push_back(r.nProgressPos);
    }
    ASSERT_GE(positions.size(), 20000u);
    EXPECT_EQ(positions[99], 0);    // 0.99999934
    EXPECT_EQ(positions[100], 1);   // 1.0099994
    EXPECT_EQ(positions[999], 10);  // 10.000134
    EXPECT_EQ(positions[9998], 99);
    EXPECT_EQ(positions[9999], 0);  // 100.00295 wraps to 0
    for (std::size_t i = 0; i < 10000; ++i) {
        ASSERT_EQ(positions[i + 10000], positions[i]) << "byte " << i + 10000;
        ASSERT_LT(positions[i], 100);
    }
}

TEST(FrameAssembler, NextFrameContinuesTheProgress) {
    CFrameAssembler assembler;
    Bytes first = {0xFF, 0xD8};
    first.insert(first.end(), 298, 0x00);
    first.insert(first.end(), {0xFF, 0xD9});
    const Fed fed = Feed(assembler, first);
    ASSERT_EQ(assembler.GetFrameLength(), 302);
    EXPECT_EQ(fed.results.back().nProgressPos, 2);  // 300 copied: 2.9999976
    const Fed next = Feed(assembler, {0xFF, 0xD8, 0x00});
    EXPECT_EQ(next.results.back().nProgressPos, 3);  // 3.0099976
}

// A frame exactly as large as the buffer completes; one byte more abandons it without a
// completion, and the next start marker begins a fresh frame.
TEST(FrameAssembler, BufferLimit) {
    for (const std::int32_t nSize : {FRAME_BUFFER_SIZE, FRAME_BUFFER_SIZE + 1}) {
        SCOPED_TRACE(nSize);
        CFrameAssembler assembler;
        Bytes frame = {0xFF, 0xD8};
        frame.resize(static_cast<std::size_t>(nSize) - 2, 0x5A);
        frame.insert(frame.end(), {0xFF, 0xD9});
        const Fed fed = Feed(assembler, frame);
        if (nSize == FRAME_BUFFER_SIZE) {
            ASSERT_EQ(fed.frames.size(), 1u);
            EXPECT_EQ(fed.frames[0], frame);
        } else {
            EXPECT_TRUE(fed.frames.empty());
            EXPECT_FALSE(fed.results.back().bProgress);
        }
        const Fed after = Feed(assembler, {0xFF, 0xD9, 0xFF, 0xD8, 0x01, 0xFF, 0xD9});
        ASSERT_EQ(after.frames.size(), 1u);
        EXPECT_EQ(after.frames[0], (Bytes{0xFF, 0xD8, 0x01, 0xFF, 0xD9}));
    }
}

// Piece lengths, used in turn over and over.
using Pieces = std::vector<std::size_t>;

Pieces RandomPieces(std::uint32_t nSeed, std::size_t nLongest) {
    std::mt19937 random(nSeed);
    std::uniform_int_distribution<std::size_t> length(1, nLongest);
    Pieces pieces(257);
    for (std::size_t& nLength : pieces) {
        nLength = length(random);
    }
    return pieces;
}

// Hands the stream in pieces to one assembler through PushBytes and to another byte by byte,
// the rest of a piece again after a completion; after every call both must tell and hold the
// same. Counts the frames completed.
testing::AssertionResult RunsAgree(const Bytes& stream, const Pieces& pieces,
                                   std::size_t* pFrames = nullptr) {
    CFrameAssembler runs;
    CFrameAssembler bytes;
    std::size_t nFrames = 0;
    std::size_t nPiece = 0;
    for (std::size_t nPos = 0; nPos < stream.size(); ++nPiece) {
        const std::size_t nEnd = std::min(stream.size(), nPos + pieces[nPiece % pieces.size()]);
        while (nPos < nEnd) {
            const PushRunResult got = runs.PushBytes(&stream[nPos], nEnd - nPos);
            const PushRunResult want = ByteByByte(bytes, &stream[nPos], nEnd - nPos);
            const bool bSame =
                got.nTaken == want.nTaken && got.bProgress == want.bProgress &&
                (!want.bProgress || got.nProgressPos == want.nProgressPos) &&
                got.bFrameStarted == want.bFrameStarted &&
                got.bFrameComplete == want.bFrameComplete &&
                runs.IsReceiving() == bytes.IsReceiving() &&
                runs.GetFrameLength() == bytes.GetFrameLength() &&
                (!want.bFrameComplete ||
                 Bytes(runs.GetFrameData(), runs.GetFrameData() + runs.GetFrameLength()) ==
                     Bytes(bytes.GetFrameData(), bytes.GetFrameData() + bytes.GetFrameLength()));
            if (!bSame) {
                return testing::AssertionFailure()
                       << "run of " << nEnd - nPos << " at byte " << nPos << ": PushBytes took "
                       << got.nTaken << " (progress " << got.bProgress << " at " << got.nProgressPos
                       << ", started " << got.bFrameStarted << ", complete " << got.bFrameComplete
                       << ", length " << runs.GetFrameLength() << "), PushByte " << want.nTaken
                       << " (progress " << want.bProgress << " at " << want.nProgressPos
                       << ", started " << want.bFrameStarted << ", complete " << want.bFrameComplete
                       << ", length " << bytes.GetFrameLength() << ")";
            }
            nFrames += want.bFrameComplete ? 1 : 0;
            nPos += want.nTaken;
        }
    }
    if (pFrames != nullptr) {
        *pFrames = nFrames;
    }
    return testing::AssertionSuccess();
}

// Bytes that make markers, segments and scans often: FF, the codes that matter, lengths.
Bytes MarkerHeavyNoise(std::size_t nLength, std::uint32_t nSeed) {
    static constexpr std::uint8_t BYTES[] = {0xFF, 0xFF, 0xFF, 0xD8, 0xD9, 0xDA, 0x00, 0x00,
                                             0x01, 0x02, 0x03, 0xC4, 0xE0, 0xD3, 0x11};
    std::mt19937 random(nSeed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(BYTES) + 4);
    Bytes noise(nLength);
    for (std::uint8_t& b : noise) {
        const std::size_t n = pick(random);
        b = n < std::size(BYTES) ? BYTES[n] : static_cast<std::uint8_t>(random());
    }
    return noise;
}

// Real images between noise, images whose end was lost, and a frame that runs past the buffer.
Bytes ImageStream() {
    Bytes stream = MakeNoise(700, 11);
    for (const Bytes& part :
         {Baseline(), BaselineWithoutEnd(), Progressive(), MakeNoise(300, 12), RestartsWithoutEnd(),
          WithThumbnail(), ThumbnailPhotoWithoutEnd(), Restarts(), MarkerHeavyNoise(2000, 13),
          RunawaySegments(), Baseline(), MakeNoise(300, 14)}) {
        Append(stream, part);
    }
    return stream;
}

// Frames exactly as large as the buffer, one byte larger, and larger by more data than the
// buffer has room for, each a small one after: of an image's coded data, and of no image (the
// plain rule).
Bytes BufferLimitStream() {
    Bytes stream;
    for (const Bytes& start : {Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, Bytes{0xFF, 0xD8}}) {
        for (const std::int32_t nSize :
             {FRAME_BUFFER_SIZE, FRAME_BUFFER_SIZE + 1, FRAME_BUFFER_SIZE + 5000}) {
            Bytes frame = start;
            frame.resize(static_cast<std::size_t>(nSize) - 2, 0x5A);
            frame.insert(frame.end(), {0xFF, 0xD9});
            Append(stream, frame);
        }
        Append(stream, {0xFF, 0xD8, 0x01, 0xFF, 0xD9});
    }
    return stream;
}

struct RunCase {
    const char* name;
    Bytes (*stream)();
    std::size_t nMinFrames;  // whole images in it, so the runs agree on more than idle bytes
};

void PrintTo(const RunCase& c, std::ostream* pOut) {
    *pOut << c.name;
}

class PushBytesAgrees : public testing::TestWithParam<RunCase> {};

// Pieces of every length up to a few, of the reader's usual sizes, random ones and the whole
// stream: every position is the start and the end of some run.
TEST_P(PushBytesAgrees, WithPushByteInPiecesOfAnyLength) {
    const Bytes stream = GetParam().stream();
    std::vector<Pieces> piecings = {{1}, {2}, {3}, {7}, {64}, {511}, {4096}, {stream.size()}};
    for (std::uint32_t nSeed = 1; nSeed <= 3; ++nSeed) {
        piecings.push_back(RandomPieces(nSeed, 40));
        piecings.push_back(RandomPieces(nSeed, 3000));
    }
    for (const Pieces& pieces : piecings) {
        SCOPED_TRACE("pieces of " + std::to_string(pieces[0]) + (pieces.size() > 1 ? ", ..." : ""));
        std::size_t nFrames = 0;
        EXPECT_TRUE(RunsAgree(stream, pieces, &nFrames));
        EXPECT_GE(nFrames, GetParam().nMinFrames);
    }
}

Bytes MarkerHeavy() {
    return MarkerHeavyNoise(30000, 7);
}

INSTANTIATE_TEST_SUITE_P(Streams, PushBytesAgrees,
                         testing::Values(RunCase{"RealImagesNoiseAndRunaway", ImageStream, 4},
                                         RunCase{"BufferLimit", BufferLimitStream, 4},
                                         RunCase{"MarkerHeavyNoise", MarkerHeavy, 1}),
                         [](const testing::TestParamInfo<RunCase>& info) {
                             return std::string(info.param.name);
                         });

// Two runs, cut at every position: the marker rules' streams, and a small real image with its
// own thumbnail between noise.
TEST(FrameAssembler, PushBytesAgreesWithPushByteCutAnywhere) {
    std::vector<std::pair<std::string, Bytes>> streams;
    for (const MarkerCase& c : MARKER_CASES) {
        streams.emplace_back(c.name, c.stream);
    }
    const Bytes small = ReadTestData("quadrants_64x48.jpg");
    Bytes image = MakeNoise(40, 21);
    Append(image, WithExifThumbnail(small, small));
    Append(image, MarkerHeavyNoise(60, 22));
    Append(image, small);
    streams.emplace_back("SmallImages", image);
    for (const auto& [strName, stream] : streams) {
        SCOPED_TRACE(strName);
        for (std::size_t nCut = 0; nCut <= stream.size(); ++nCut) {
            ASSERT_TRUE(RunsAgree(stream, {nCut == 0 ? stream.size() : nCut, stream.size()}))
                << "cut at " << nCut;
        }
    }
}

// A run the caller hands in empty takes nothing and tells nothing.
TEST(FrameAssembler, EmptyRunTakesNothing) {
    CFrameAssembler assembler;
    const std::uint8_t b = 0xFF;
    const PushRunResult run = assembler.PushBytes(&b, 0);
    EXPECT_EQ(run.nTaken, 0u);
    EXPECT_FALSE(run.bProgress || run.bFrameStarted || run.bFrameComplete);
}

}  // namespace

namespace {

// A piece of the stream, as the port hands it over: sound, or come with a line error.
struct LinePiece {
    Bytes bytes;
    bool bDamaged = false;
};

struct DamageCase {
    const char* name;
    std::vector<LinePiece> pieces;
    std::vector<Bytes> frames;  // completed, in order
    std::uint32_t nDamaged = 0;
};

void PrintTo(const DamageCase& c, std::ostream* pOut) {
    *pOut << c.name;
}

const Bytes IMAGE_A = {0xFF, 0xD8, 0x0A, 0xFF, 0xD9};
const Bytes IMAGE_B = {0xFF, 0xD8, 0x0B, 0xFF, 0xD9};

const DamageCase DAMAGE_CASES[] = {
    {"InsideAnImage", {{{0xFF, 0xD8, 0x01}}, {{0x02}, true}, {{0x03, 0xFF, 0xD9}}}, {}, 1},
    {"BetweenImages", {{IMAGE_A}, {{0x00, 0x00}, true}, {IMAGE_B}}, {IMAGE_A, IMAGE_B}, 0},
    {"ImageBegunInIt", {{{0x00, 0xFF, 0xD8, 0x01}, true}, {{0x02, 0xFF, 0xD9}}}, {}, 1},
    {"OnlyTheEndInIt", {{{0xFF, 0xD8, 0x01}}, {{0xFF, 0xD9}, true}}, {}, 1},
    {"WholeImageInItThenASoundOne", {{IMAGE_A, true}, {IMAGE_B}}, {IMAGE_B}, 1},
    {"SplitMarkerAcrossTheEdge",
     {{{0xFF, 0xD8, 0x01, 0xFF}}, {{0xD9}, true}, {IMAGE_B}},
     {IMAGE_B},
     1},
};

class LineDamage : public testing::TestWithParam<DamageCase> {};

// An image with any byte that came with a line error is dropped at its end, counted as damaged
// and as lost; images wholly outside the damage complete as ever.
TEST_P(LineDamage, DropsEveryImageWithADamagedByte) {
    CFrameAssembler assembler;
    std::vector<Bytes> frames;
    for (const LinePiece& piece : GetParam().pieces) {
        assembler.SetLineError(piece.bDamaged);
        std::size_t nPos = 0;
        while (nPos < piece.bytes.size()) {
            const PushRunResult r =
                assembler.PushBytes(piece.bytes.data() + nPos, piece.bytes.size() - nPos);
            nPos += r.nTaken;
            if (r.bFrameComplete) {
                const std::uint8_t* p = assembler.GetFrameData();
                frames.emplace_back(p, p + assembler.GetFrameLength());
            }
        }
    }
    EXPECT_EQ(frames, GetParam().frames);
    EXPECT_EQ(assembler.TakeDamagedImages(), GetParam().nDamaged);
    EXPECT_EQ(assembler.TakeLostImages(), GetParam().nDamaged);
    EXPECT_FALSE(assembler.IsReceiving());
}

INSTANTIATE_TEST_SUITE_P(Stream, LineDamage, testing::ValuesIn(DAMAGE_CASES),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
