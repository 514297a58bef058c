// Films as real players' readers see them: Debian's ffprobe and ffmpeg, which nobody here wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture/AviWriter.h"
#include "files/RecordFile.h"
#include "support/MemoryRecordFile.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "support/linux/ToolRun.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) {
    return ShellQuoted(path.string());
}

// ffprobe's packets of the video stream, as "pts size", in the order they play.
std::vector<std::string> Packets(const fs::path& film) {
    const ToolRun run = RunTool(
        "ffprobe -v error -select_streams v:0 -show_entries "
        "packet=pts,size -of csv=p=0 " +
        Quoted(film));
    EXPECT_EQ(run.nStatus, 0) << run.strOutput;
    std::vector<std::string> packets;
    std::istringstream in(run.strOutput);
    for (std::string strLine; std::getline(in, strLine);) {
        std::replace(strLine.begin(), strLine.end(), ',', ' ');
        packets.push_back(strLine);
    }
    return packets;
}

// Every picture as ffmpeg copies it out, stream copy, in order.
std::vector<Bytes> Extracted(const fs::path& film, const fs::path& folder) {
    fs::create_directories(folder);
    const ToolRun run =
        RunTool("ffmpeg -nostdin -v error -i " + Quoted(film) +
                " -c:v copy -fps_mode passthrough -f image2 " + Quoted(folder / "%d.jpg"));
    EXPECT_EQ(run.nStatus, 0) << run.strOutput;
    EXPECT_EQ(run.strOutput, "") << "ffmpeg complained";
    std::vector<Bytes> pictures;
    for (int i = 1; fs::exists(folder / (std::to_string(i) + ".jpg")); ++i) {
        std::ifstream in(folder / (std::to_string(i) + ".jpg"), std::ios::binary);
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return pictures;
}

std::string ReadBytes(const fs::path& film) {
    std::ifstream in(film, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The little-endian 32-bit number at nAt, as RIFF writes its sizes and the indexes their fields.
std::uint32_t Little32(const std::string& strBytes, std::size_t nAt) {
    std::uint32_t n = 0;
    for (std::size_t i = 4; i-- > 0;) {
        n = (n << 8) | static_cast<std::uint8_t>(strBytes[nAt + i]);
    }
    return n;
}

std::size_t Count(const fs::path& film, const std::string& strFourCc) {
    const std::string strBytes = ReadBytes(film);
    std::size_t nCount = 0;
    for (std::size_t n = strBytes.find(strFourCc); n != std::string::npos;
         n = strBytes.find(strFourCc, n + 1)) {
        ++nCount;
    }
    return nCount;
}

// Where the file's RIFF parts end, each by its declared size: the file's size when nothing of a
// cut picture is left behind them.
std::uint64_t PartsEnd(const fs::path& film) {
    const std::string strBytes = ReadBytes(film);
    std::uint64_t nAt = 0;
    while (nAt + 8 <= strBytes.size() && strBytes.compare(nAt, 4, "RIFF") == 0) {
        nAt += 8 + std::uint64_t{Little32(strBytes, nAt + 4)};
    }
    return nAt;
}

class FilmReadersTest : public testing::Test {
protected:
    // Small parts and index chunks, so a small film crosses both many times.
    // The legacy index goes out five entries at a time, so its pieces meet inside runs.
    static constexpr AviLayout SMALL = {8 * 1024, 8, 128, 5};

    void SetUp() override {
        ASSERT_EQ(RunTool("ffprobe -version").nStatus, 0) << "the tests need ffprobe (ffmpeg)";
        const Bytes photo = ReadTestImage("quadrants_64x48.jpg");
        const Bytes larger = ReadTestImage("plasma_320x240.jpg");
        ASSERT_FALSE(photo.empty() || larger.empty());
        std::uint64_t nTick = 0;
        for (std::uint32_t i = 0; i < 60; ++i) {
            // One picture of another size than the first is kept as it came.
            m_pictures.push_back(i == 30 ? larger : WithNumber(photo, i));
            m_ticks.push_back(nTick);
            nTick += 1 + (i * 7) % 11;  // an uneven pace, pictures on neighbouring ticks too
        }
    }
    // The fixture's pictures at their ticks, in parts of SMALL; ended or cut off after the last.
    void WriteFilm(const fs::path& film, bool bEnded) {
        std::unique_ptr<IRecordFile> pFile = Create(film);
        ASSERT_TRUE(pFile);
        CAviWriter writer(*pFile, 60, 1, SMALL);
        ASSERT_TRUE(writer.Begin(64, 48).bOk);
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            ASSERT_TRUE(writer.AddPicture(m_pictures[i], m_ticks[i]).bOk) << i;
        }
        if (bEnded) {
            ASSERT_TRUE(writer.Finish(m_ticks.back() + 30).bOk);
        }
        ASSERT_TRUE(pFile->Close().bOk);
    }
    std::unique_ptr<IRecordFile> Create(const fs::path& film) {
        std::unique_ptr<IRecordFile> pFile;
        EXPECT_TRUE(CreateRecordFile(film.string(), &pFile).bOk);
        return pFile;
    }

    CTempDir m_dir{"films"};
    std::vector<Bytes> m_pictures;
    std::vector<std::uint64_t> m_ticks;
};

// Byte for byte and at their ticks, across parts (each past the first an AVIX) and index
// chunks, whether the film was ended or cut off after its last picture.
TEST_F(FilmReadersTest, EveryPictureReadsBackAtItsTickAcrossPartsEndedOrCutOff) {
    for (const bool bEnded : {true, false}) {
        SCOPED_TRACE(bEnded ? "ended" : "cut off");
        const fs::path film = m_dir.Path() / (bEnded ? "ended.avi" : "cut.avi");
        ASSERT_NO_FATAL_FAILURE(WriteFilm(film, bEnded));
        EXPECT_GE(Count(film, "AVIX"), 3u) << "the film must cross parts";
        EXPECT_EQ(Count(film, "idx1"), 1u) << "the first part ends with its legacy index";

        const ToolRun stream = RunTool(
            "ffprobe -v error -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,duration_ts -of csv=p=0 " +
            Quoted(film));
        const std::uint64_t nTicks = bEnded ? m_ticks.back() + 30 : m_ticks.back() + 1;
        EXPECT_EQ(stream.strOutput, "mjpeg,64,48," + std::to_string(nTicks) + "\n");
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            expected.push_back(std::to_string(m_ticks[i]) + " " +
                               std::to_string(m_pictures[i].size()));
        }
        EXPECT_EQ(Packets(film), expected);
        EXPECT_EQ(Extracted(film, m_dir.Path() / (bEnded ? "ended" : "cut")), m_pictures);
    }
}

// Every entry of the first part's legacy index locates its own chunk, empty ones included, also
// where an index chunk stands between two empty chunks: strict readers reject an index that
// points elsewhere.
TEST_F(FilmReadersTest, EveryLegacyIndexEntryLocatesItsChunk) {
    const fs::path film = m_dir.Path() / "legacy.avi";
    ASSERT_NO_FATAL_FAILURE(WriteFilm(film, true));

    const std::string strBytes = ReadBytes(film);
    const std::size_t nMovi = strBytes.find("movi");
    const std::size_t nIdx1 = strBytes.find("idx1");
    ASSERT_NE(nMovi, std::string::npos);
    ASSERT_NE(nIdx1, std::string::npos);
    const std::size_t nEntries = Little32(strBytes, nIdx1 + 4) / 16;
    ASSERT_GT(nEntries, 16u) << "the first part must hold more than one index chunk";
    std::size_t nEmpty = 0;
    for (std::size_t i = 0; i < nEntries; ++i) {
        const std::size_t nEntry = nIdx1 + 8 + 16 * i;
        const std::size_t nChunk = nMovi + Little32(strBytes, nEntry + 8);
        ASSERT_LT(nChunk + 8, strBytes.size()) << "entry " << i;
        EXPECT_EQ(strBytes.compare(nChunk, 4, "00dc"), 0) << "entry " << i << " points elsewhere";
        EXPECT_EQ(Little32(strBytes, nChunk + 4), Little32(strBytes, nEntry + 12)) << "entry " << i;
        nEmpty += Little32(strBytes, nEntry + 12) == 0 ? 1 : 0;
    }
    EXPECT_GT(nEmpty, 0u) << "the pace leaves ticks without a picture";
}

// A seek lands on the picture of its time in every part: ffmpeg reads the parts' own indexes,
// and falls back to the first part's legacy index, in silence, when they do not say they index
// chunks, as VLC then refuses to seek at all.
TEST_F(FilmReadersTest, SeeksLandOnThePictureOfTheirTimeInEveryPart) {
    const fs::path film = m_dir.Path() / "seek.avi";
    ASSERT_NO_FATAL_FAILURE(WriteFilm(film, true));
    for (const std::size_t i : {std::size_t{12}, std::size_t{33}, std::size_t{57}}) {
        SCOPED_TRACE(i);
        // Half a tick after the picture's own: the seek goes back to it, every picture a key.
        char szAt[32];
        std::snprintf(szAt, sizeof szAt, "%.4f", (static_cast<double>(m_ticks[i]) + 0.5) / 60);
        const ToolRun run =
            RunTool("ffprobe -v error -select_streams v:0 -read_intervals " + std::string(szAt) +
                    "%+#1 -show_entries packet=pts -of csv=p=0 " + Quoted(film));
        EXPECT_EQ(run.nStatus, 0) << run.strOutput;
        EXPECT_EQ(run.strOutput, std::to_string(m_ticks[i]) + "\n");
    }
}

// Wherever a full disk stops the writing (in a picture, in an index chunk or a part begun for
// it, in the closing index), the film reads whole, with every picture written before.
TEST_F(FilmReadersTest, AFullDiskLeavesAFilmThatReadsWholeUpToItsLastPicture) {
    std::uint64_t nWhole = 0;
    {
        auto pDisk = std::make_shared<MemoryDisk>();
        CMemoryRecordFile file(pDisk, "whole");
        CAviWriter writer(file, 60, 1, SMALL);
        ASSERT_TRUE(writer.Begin(64, 48).bOk);
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            ASSERT_TRUE(writer.AddPicture(m_pictures[i], m_ticks[i]).bOk);
        }
        ASSERT_TRUE(writer.Finish(m_ticks.back() + 30).bOk);
        nWhole = pDisk->files["whole"].size();
    }
    for (const std::uint64_t nCapacity :
         {nWhole / 5, nWhole / 2 + 3, nWhole * 4 / 5 + 11, nWhole - 40, nWhole - 1}) {
        SCOPED_TRACE("disk of " + std::to_string(nCapacity) + " bytes");
        const fs::path film = m_dir.Path() / ("full" + std::to_string(nCapacity) + ".avi");
        CCappedRecordFile file(Create(film), nCapacity);
        CAviWriter writer(file, 60, 1, SMALL);
        ASSERT_TRUE(writer.Begin(64, 48).bOk);
        bool bRefused = false;
        std::size_t nWritten = 0;
        for (; nWritten < m_pictures.size() && !bRefused; ++nWritten) {
            bRefused = !writer.AddPicture(m_pictures[nWritten], m_ticks[nWritten]).bOk;
        }
        nWritten -= bRefused ? 1 : 0;
        bRefused = bRefused || !writer.Finish(m_ticks.back() + 30).bOk;
        ASSERT_TRUE(bRefused);
        ASSERT_TRUE(writer.Salvage().bOk);
        ASSERT_TRUE(file.Close().bOk);
        const std::size_t nKept = static_cast<std::size_t>(writer.GetPictures());
        EXPECT_EQ(nKept, nWritten) << "every picture written before the refusal is kept";
        EXPECT_EQ(PartsEnd(film), fs::file_size(film)) << "a cut picture was left behind";
        EXPECT_EQ(Packets(film).size(), nKept);
        EXPECT_EQ(Extracted(film, m_dir.Path() / ("full" + std::to_string(nCapacity))),
                  std::vector<Bytes>(m_pictures.begin(),
                                     m_pictures.begin() + static_cast<std::ptrdiff_t>(nKept)));
    }
}

// A kill while the first part's legacy index is written (no salvage: the process is gone) leaves
// a film whose every picture a reader finds is one that was written: no entry half written,
// or still zeros, is taken for a picture.
TEST_F(FilmReadersTest, AKillWhileTheLegacyIndexIsWrittenLeavesNoFalsePictures) {
    const fs::path whole = m_dir.Path() / "whole.avi";
    ASSERT_NO_FATAL_FAILURE(WriteFilm(whole, true));
    const std::string strWhole = ReadBytes(whole);
    const std::size_t nIdx1 = strWhole.find("idx1");
    ASSERT_NE(nIdx1, std::string::npos);
    std::set<std::string> sizes;
    for (const Bytes& picture : m_pictures) {
        sizes.insert(std::to_string(picture.size()));
    }
    for (const std::size_t nEntries : {std::size_t{0}, std::size_t{3}, std::size_t{11}}) {
        SCOPED_TRACE(std::to_string(nEntries) + " entries written");
        const fs::path film = m_dir.Path() / ("killed" + std::to_string(nEntries) + ".avi");
        // The kill comes in the middle of the next entry.
        CCappedRecordFile file(Create(film), nIdx1 + 8 + 16 * nEntries + 7);
        CAviWriter writer(file, 60, 1, SMALL);
        ASSERT_TRUE(writer.Begin(64, 48).bOk);
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            if (!writer.AddPicture(m_pictures[i], m_ticks[i]).bOk) {
                break;
            }
        }
        ASSERT_TRUE(file.Close().bOk);
        const std::vector<std::string> packets = Packets(film);
        EXPECT_FALSE(packets.empty());
        for (const std::string& strPacket : packets) {
            EXPECT_EQ(sizes.count(strPacket.substr(strPacket.find(' ') + 1)), 1u)
                << "a false picture: " << strPacket;
        }
    }
}

}  // namespace
