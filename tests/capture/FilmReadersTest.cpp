// Films as real players' readers see them: Debian's ffprobe and ffmpeg, MediaInfo, GStreamer and
// VLC, which nobody here wrote; and the film's RIFF structure walked chunk by chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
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

// The little-endian number of nBytes at nAt, as RIFF writes its sizes and the indexes their
// fields.
std::uint64_t Little(const std::string& strBytes, std::uint64_t nAt, int nBytes) {
    std::uint64_t n = 0;
    for (int i = nBytes; i-- > 0;) {
        n = (n << 8) | static_cast<std::uint8_t>(strBytes[nAt + static_cast<std::uint64_t>(i)]);
    }
    return n;
}

std::uint32_t Little32(const std::string& strBytes, std::uint64_t nAt) {
    return static_cast<std::uint32_t>(Little(strBytes, nAt, 4));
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

// A film's RIFF structure as its sizes declare it: every chunk that is not a list, with the list
// it stands in, and each part's movie list.
struct RiffChunk {
    std::string strFourCc;
    std::uint64_t nAt;  // its fourcc
    std::uint32_t nSize;
    std::string strList;  // the type of the list it stands in: "movi", "strl", "AVI ", ...
    std::size_t nPart;
};
struct FilmWalk {
    std::vector<RiffChunk> chunks;
    std::vector<std::uint64_t> moviAt;  // each part's "LIST" of its movie list
    std::uint64_t nEnd = 0;             // where the last part ends
};

// The chunks of one list fill it exactly: none runs past its end.
void WalkList(const std::string& strBytes, std::uint64_t nFrom, std::uint64_t nTo,
              const std::string& strList, std::size_t nPart, FilmWalk* pWalk) {
    std::uint64_t nAt = nFrom;
    while (nAt + 8 <= nTo) {
        const std::string strFourCc = strBytes.substr(nAt, 4);
        const std::uint32_t nSize = Little32(strBytes, nAt + 4);
        const std::uint64_t nNext = nAt + 8 + nSize + (nSize & 1);
        ASSERT_LE(nAt + 8 + nSize, nTo) << strFourCc << " at " << nAt << " overruns its list";
        if (strFourCc == "LIST") {
            const std::string strType = strBytes.substr(nAt + 8, 4);
            if (strType == "movi") {
                pWalk->moviAt.push_back(nAt);
            }
            ASSERT_NO_FATAL_FAILURE(
                WalkList(strBytes, nAt + 12, nAt + 8 + nSize, strType, nPart, pWalk));
        } else {
            pWalk->chunks.push_back({strFourCc, nAt, nSize, strList, nPart});
        }
        nAt = nNext;
    }
    EXPECT_EQ(std::min(nAt, nTo), nTo) << "the chunks of " << strList << " leave a gap";
}

FilmWalk Walk(const std::string& strBytes) {
    FilmWalk walk;
    std::uint64_t nAt = 0;
    for (std::size_t nPart = 0; nAt + 12 <= strBytes.size(); ++nPart) {
        EXPECT_EQ(strBytes.substr(nAt, 4), "RIFF") << "at " << nAt;
        EXPECT_EQ(strBytes.substr(nAt + 8, 4), nPart == 0 ? "AVI " : "AVIX") << "at " << nAt;
        const std::uint64_t nEnd = nAt + 8 + Little32(strBytes, nAt + 4);
        EXPECT_LE(nEnd, strBytes.size());
        WalkList(strBytes, nAt + 12, std::min<std::uint64_t>(nEnd, strBytes.size()),
                 strBytes.substr(nAt + 8, 4), nPart, &walk);
        EXPECT_EQ(walk.moviAt.size(), nPart + 1) << "each part holds one movie list";
        nAt = nEnd + (nEnd & 1);
    }
    walk.nEnd = nAt;
    return walk;
}

// A process killed in the middle of a write: the writes before it land, half of that one, and
// nothing after. The writes are logged, so a kill can be aimed at one of them.
class CKilledRecordFile : public IRecordFile {
public:
    struct Logged {
        std::uint64_t nAt;
        std::string strHead;  // its first eight bytes: a chunk's fourcc and size
        std::size_t nSize;
        std::size_t nPicture;  // the picture being added when it came
    };

    CKilledRecordFile(std::unique_ptr<IRecordFile> pFile, std::size_t nKillAt)
        : m_pFile(std::move(pFile)), m_nKillAt(nKillAt) {}

    Outcome Write(std::uint64_t nOffset, std::span<const std::uint8_t> bytes) override {
        const std::size_t nWrite = writes.size();
        writes.push_back(
            {nOffset,
             std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(8, bytes.size())),
             bytes.size(), nPicture});
        if (nWrite > m_nKillAt) {
            return Outcome::Failed("killed", EIO);
        }
        const std::span<const std::uint8_t> landed =
            nWrite == m_nKillAt ? bytes.first(bytes.size() / 2) : bytes;
        if (Outcome written = m_pFile->Write(nOffset, landed); !written) {
            return written;
        }
        return nWrite == m_nKillAt ? Outcome::Failed("killed", EIO) : Outcome::Ok();
    }
    Outcome Sync() override { return m_pFile->Sync(); }
    Outcome Truncate(std::uint64_t nSize) override {
        return writes.size() > m_nKillAt ? Outcome::Failed("killed", EIO)
                                         : m_pFile->Truncate(nSize);
    }
    Outcome Close() override { return m_pFile->Close(); }

    std::vector<Logged> writes;
    std::size_t nPicture = 0;

private:
    std::unique_ptr<IRecordFile> m_pFile;
    std::size_t m_nKillAt;
};

// A film the readers are given, and what they must find in it.
struct Film {
    std::string strName;
    fs::path path;
    std::size_t nPictures;  // the fixture's first pictures, at their ticks
    std::uint64_t nTicks;   // its length in ticks of 1/60 s
};

// Readers run under timeout(1) with less time than RunTool gives them, so a hang shows as
// timeout's status 124 rather than as the test's own end.
const std::string READER_TIMEOUT = "timeout 20 ";

// "H:MM:SS.nnnnnnnnn", as GStreamer prints times, in ticks of 1/60 s, to the nearest.
std::uint64_t GstTicks(const std::string& strHours, const std::string& strMinutes,
                       const std::string& strSeconds) {
    const double dSeconds =
        std::stod(strHours) * 3600 + std::stod(strMinutes) * 60 + std::stod(strSeconds);
    return static_cast<std::uint64_t>(std::llround(dSeconds * 60));
}

class FilmReadersTest : public testing::Test {
protected:
    // Small parts and index chunks, so a small film crosses both many times.
    // The legacy index goes out five entries at a time, so its pieces meet inside runs.
    static constexpr AviLayout SMALL = {8 * 1024, 8, 128, 5};
    static constexpr std::size_t PICTURES = 60;

    // The films every reader is given are made once: the readers only read them.
    static void SetUpTestSuite() {
        const Bytes photo = ReadTestImage("quadrants_64x48.jpg");
        const Bytes larger = ReadTestImage("plasma_320x240.jpg");
        ASSERT_FALSE(photo.empty() || larger.empty());
        std::uint64_t nTick = 0;
        for (std::uint32_t i = 0; i < PICTURES; ++i) {
            // One picture of another size than the first is kept as it came.
            s_pictures.push_back(i == 30 ? larger : WithNumber(photo, i));
            s_ticks.push_back(nTick);
            nTick += 1 + (i * 7) % 11;  // an uneven pace, pictures on neighbouring ticks too
        }
        s_pDir = std::make_unique<CTempDir>("films");
        const fs::path& dir = s_pDir->Path();
        ASSERT_NO_FATAL_FAILURE(WriteFilm(dir / "whole.avi", PICTURES, true, AviLayout{}));
        s_films.push_back({"whole, in one part", dir / "whole.avi", PICTURES, EndTick()});
        ASSERT_NO_FATAL_FAILURE(WriteFilm(dir / "parts.avi", PICTURES, true, SMALL));
        s_films.push_back({"whole, in many parts", dir / "parts.avi", PICTURES, EndTick()});
        // Cut off after the first picture, in the first part, in a later one, after the last.
        for (const std::size_t nPictures :
             {std::size_t{1}, std::size_t{9}, std::size_t{41}, PICTURES}) {
            const fs::path film = dir / ("cut" + std::to_string(nPictures) + ".avi");
            ASSERT_NO_FATAL_FAILURE(WriteFilm(film, nPictures, false, SMALL));
            s_films.push_back({"cut off after " + std::to_string(nPictures) + " pictures", film,
                               nPictures, s_ticks[nPictures - 1] + 1});
        }
        ASSERT_NO_FATAL_FAILURE(AddKilledFilms());
        s_bMade = true;
    }
    void SetUp() override { ASSERT_TRUE(s_bMade) << "the films could not be made"; }
    static void TearDownTestSuite() {
        s_bMade = false;
        s_films.clear();
        s_pDir.reset();
        s_pictures.clear();
        s_ticks.clear();
    }

    static std::uint64_t EndTick() { return s_ticks.back() + 30; }
    static const Film& FilmNamed(const std::string& strName) {
        const auto it = std::find_if(s_films.begin(), s_films.end(),
                                     [&](const Film& film) { return film.strName == strName; });
        EXPECT_NE(it, s_films.end()) << strName;
        return it == s_films.end() ? s_films.front() : *it;
    }

    // The fixture's first nPictures at their ticks, in parts of layout; ended or cut off after
    // the last.
    static void WriteFilm(const fs::path& film, std::size_t nPictures, bool bEnded,
                          const AviLayout& layout) {
        std::unique_ptr<IRecordFile> pFile = Create(film);
        ASSERT_TRUE(pFile);
        CAviWriter writer(*pFile, 60, 1, layout);
        ASSERT_TRUE(writer.Begin(64, 48).bOk);
        for (std::size_t i = 0; i < nPictures; ++i) {
            ASSERT_TRUE(writer.AddPicture(s_pictures[i], s_ticks[i]).bOk) << i;
        }
        if (bEnded) {
            ASSERT_TRUE(writer.Finish(s_ticks[nPictures - 1] + 30).bOk);
        }
        ASSERT_TRUE(pFile->Close().bOk);
    }

    // The fixture's pictures in parts of SMALL, the process killed in the middle of write
    // nKillAt (none: every write lands); the writes the writer made, or tried.
    static std::vector<CKilledRecordFile::Logged> WriteKilled(const fs::path& film,
                                                              std::size_t nKillAt) {
        CKilledRecordFile file(Create(film), nKillAt);
        CAviWriter writer(file, 60, 1, SMALL);
        EXPECT_TRUE(writer.Begin(64, 48).bOk);
        for (; file.nPicture < PICTURES; ++file.nPicture) {
            if (!writer.AddPicture(s_pictures[file.nPicture], s_ticks[file.nPicture]).bOk) {
                break;
            }
        }
        EXPECT_TRUE(file.Close().bOk);
        return file.writes;
    }

    // Killed while a later part begins, while an index chunk begins within a part, and while
    // the last picture is written: each reads as it stood after the picture before.
    static void AddKilledFilms() {
        const std::vector<CKilledRecordFile::Logged> writes =
            WriteKilled(s_pDir->Path() / "unkilled.avi", SIZE_MAX);
        std::vector<std::pair<std::string, std::size_t>> kills;
        for (std::size_t i = 1; i < writes.size(); ++i) {
            const CKilledRecordFile::Logged& write = writes[i];
            const bool bLater = write.nPicture >= PICTURES / 3;
            if (bLater && write.strHead.starts_with("RIFF") && kills.empty()) {
                kills.emplace_back("killed as a part begins", i);
            }
            if (bLater && write.strHead.starts_with("ix00") &&
                !writes[i - 1].strHead.starts_with("RIFF") && kills.size() == 1) {
                kills.emplace_back("killed as an index chunk begins", i);
            }
            if (write.nPicture == PICTURES - 1 && write.strHead.starts_with("00dc") &&
                Little32(write.strHead, 4) > 0) {
                kills.emplace_back("killed in its last picture", i);
            }
        }
        ASSERT_EQ(kills.size(), 3u) << "the film must cross parts and index chunks";
        for (const auto& [strName, nKillAt] : kills) {
            const fs::path film = s_pDir->Path() / ("killed" + std::to_string(nKillAt) + ".avi");
            const std::size_t nPictures = WriteKilled(film, nKillAt).back().nPicture;
            ASSERT_GT(nPictures, 0u);
            s_films.push_back({strName, film, nPictures, s_ticks[nPictures - 1] + 1});
        }
    }

    static std::unique_ptr<IRecordFile> Create(const fs::path& film) {
        std::unique_ptr<IRecordFile> pFile;
        EXPECT_TRUE(CreateRecordFile(film.string(), &pFile).bOk);
        return pFile;
    }
    // Whether the length a reader gives, in its own unit, is the film's, within a picture.
    static void ExpectLength(double dReported, double dUnitsPerTick, const Film& film) {
        EXPECT_NEAR(dReported / dUnitsPerTick, static_cast<double>(film.nTicks), 1.0)
            << "a length of " << dReported;
    }

    static inline std::vector<Bytes> s_pictures;
    static inline std::vector<std::uint64_t> s_ticks;
    static inline std::unique_ptr<CTempDir> s_pDir;
    static inline std::vector<Film> s_films;
    static inline bool s_bMade = false;
    CTempDir m_dir{"films"};
};

// Byte for byte and at their ticks, across parts (each past the first an AVIX) and index
// chunks, whether the film was ended or cut off after its last picture.
TEST_F(FilmReadersTest, EveryPictureReadsBackAtItsTickAcrossPartsEndedOrCutOff) {
    for (const char* pszFilm : {"whole, in many parts", "cut off after 60 pictures"}) {
        const Film& film = FilmNamed(pszFilm);
        SCOPED_TRACE(film.strName);
        EXPECT_GE(Count(film.path, "AVIX"), 3u) << "the film must cross parts";
        EXPECT_EQ(Count(film.path, "idx1"), 1u) << "the first part ends with its legacy index";

        const ToolRun stream = RunTool(
            "ffprobe -v error -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,duration_ts -of csv=p=0 " +
            Quoted(film.path));
        EXPECT_EQ(stream.strOutput, "mjpeg,64,48," + std::to_string(film.nTicks) + "\n");
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < s_pictures.size(); ++i) {
            expected.push_back(std::to_string(s_ticks[i]) + " " +
                               std::to_string(s_pictures[i].size()));
        }
        EXPECT_EQ(Packets(film.path), expected);
        EXPECT_EQ(Extracted(film.path, m_dir.Path() / film.path.stem()), s_pictures);
    }
}

// Every reader finds the one MJPEG stream of every film, of its length within a picture: whole,
// in one part or many, cut off after its last picture wherever that falls, or killed in the
// middle of a write.
TEST_F(FilmReadersTest, FfprobeFindsOneMjpegStreamOfTheFilmsLengthInEveryFilm) {
    for (const Film& film : s_films) {
        SCOPED_TRACE(film.strName);
        const ToolRun run = RunTool(READER_TIMEOUT +
                                    "ffprobe -v error -show_entries "
                                    "stream=codec_type,codec_name,duration_ts -of csv=p=0 " +
                                    Quoted(film.path));
        ASSERT_EQ(run.nStatus, 0) << run.strOutput;
        EXPECT_EQ(run.strOutput, "mjpeg,video," + std::to_string(film.nTicks) + "\n");
        EXPECT_EQ(Packets(film.path).size(), film.nPictures);
    }
}

TEST_F(FilmReadersTest, MediaInfoFindsOneMjpegStreamOfTheFilmsLengthInEveryFilm) {
    ASSERT_EQ(RunTool("which mediainfo").nStatus, 0) << "the tests need mediainfo";
    for (const Film& film : s_films) {
        SCOPED_TRACE(film.strName);
        const ToolRun streams = RunTool(READER_TIMEOUT +
                                        "mediainfo '--Inform=General;%Format%|%VideoCount%|"
                                        "%AudioCount%|%TextCount%' " +
                                        Quoted(film.path));
        ASSERT_EQ(streams.nStatus, 0) << streams.strOutput;
        EXPECT_EQ(streams.strOutput, "AVI|1||\n");
        const ToolRun video = RunTool(
            READER_TIMEOUT + "mediainfo '--Inform=Video;%Format%|%Duration%' " + Quoted(film.path));
        ASSERT_EQ(video.nStatus, 0) << video.strOutput;
        const std::size_t nBar = video.strOutput.find('|');
        ASSERT_NE(nBar, std::string::npos) << video.strOutput;
        EXPECT_EQ(video.strOutput.substr(0, nBar), "JPEG");
        ExpectLength(std::stod(video.strOutput.substr(nBar + 1)), 1000.0 / 60, film);
    }
}

TEST_F(FilmReadersTest, GStreamerDiscovererFindsOneMjpegStreamOfTheFilmsLengthInEveryFilm) {
    ASSERT_EQ(RunTool("which gst-discoverer-1.0").nStatus, 0)
        << "the tests need gst-discoverer-1.0 (gstreamer1.0-plugins-base-apps)";
    const std::regex duration(R"(Duration: (\d+):(\d+):(\d+\.\d+))");
    const std::regex stream(R"((\w+) #\d+: (.*))");
    for (const Film& film : s_films) {
        SCOPED_TRACE(film.strName);
        const ToolRun run = RunTool(READER_TIMEOUT + "gst-discoverer-1.0 " + Quoted(film.path));
        ASSERT_EQ(run.nStatus, 0) << run.strOutput;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(run.strOutput, match, duration)) << run.strOutput;
        ExpectLength(static_cast<double>(GstTicks(match[1], match[2], match[3])), 1.0, film);
        std::vector<std::string> streams;
        for (auto it = std::sregex_iterator(run.strOutput.begin(), run.strOutput.end(), stream);
             it != std::sregex_iterator(); ++it) {
            streams.push_back((*it)[1].str() + " " + (*it)[2].str());
        }
        EXPECT_EQ(streams, (std::vector<std::string>{"container Audio Video Interleave (AVI)",
                                                     "video JPEG"}))
            << run.strOutput;
    }
}

// GStreamer's AVI reader hands every picture of the film to the JPEG decoder at its time, and
// complains of nothing.
TEST_F(FilmReadersTest, GStreamerDecodesEveryPictureAtItsTimeInEveryFilm) {
    ASSERT_EQ(RunTool("gst-inspect-1.0 avidemux").nStatus, 0)
        << "the tests need GStreamer's avidemux (gstreamer1.0-plugins-good)";
    const std::regex pts(R"(chain .*pts: (\d+):(\d+):(\d+\.\d+))");
    for (const Film& film : s_films) {
        SCOPED_TRACE(film.strName);
        const ToolRun run =
            RunTool("env GST_DEBUG=avidemux:2,jpegdec:2 GST_DEBUG_NO_COLOR=1 " + READER_TIMEOUT +
                    "gst-launch-1.0 -v filesrc location=" + Quoted(film.path) +
                    " ! avidemux ! jpegdec ! fakesink sync=false silent=false");
        ASSERT_EQ(run.nStatus, 0) << run.strOutput;
        std::vector<std::uint64_t> ticks;
        for (auto it = std::sregex_iterator(run.strOutput.begin(), run.strOutput.end(), pts);
             it != std::sregex_iterator(); ++it) {
            ticks.push_back(GstTicks((*it)[1], (*it)[2], (*it)[3]));
        }
        EXPECT_EQ(ticks, std::vector<std::uint64_t>(
                             s_ticks.begin(),
                             s_ticks.begin() + static_cast<std::ptrdiff_t>(film.nPictures)));
        for (const char* pszComplaint : {"WARN", "ERROR"}) {
            EXPECT_EQ(run.strOutput.find(pszComplaint), std::string::npos) << run.strOutput;
        }
    }
}

// VLC's AVI reader takes the film's own index, with an entry for every tick, and passes every
// picture on byte for byte: all but the last, which VLC's stream output keeps back at the end
// of any film. VLC refuses to run as root, so root runs it as nobody; the film comes on its
// standard input, which VLC reads and seeks as the file it is.
TEST_F(FilmReadersTest, VlcReadsEveryFilmByItsIndexAndPassesOnItsPictures) {
    ASSERT_EQ(RunTool("which cvlc").nStatus, 0) << "the tests need cvlc (vlc-bin)";
    const std::regex entries(R"(avi demux debug: stream\[0\] created (\d+) index entries)");
    // The legacy index of a film in one part, the OpenDML one of a film in many.
    const std::regex chosen(R"(avi demux debug: selected (standard|ODML) index for stream\[0\])");
    for (const Film& film : s_films) {
        SCOPED_TRACE(film.strName);
        const fs::path pictures = m_dir.Path() / (film.path.stem().string() + ".mjpeg");
        const fs::path log = m_dir.Path() / (film.path.stem().string() + ".log");
        const std::string strVlc =
            "$([ \"$(id -u)\" -ne 0 ] || echo setpriv --reuid=65534 --regid=65534 "
            "--clear-groups env HOME=/nonexistent) " +
            READER_TIMEOUT +
            "cvlc -I dummy --no-media-library --play-and-exit --no-audio -vv "
            "--sout \"#std{access=file,mux=raw,dst=-}\" - <\"" +
            film.path.string() + "\" >\"" + pictures.string() + "\" 2>\"" + log.string() + "\"";
        const ToolRun run = RunTool("sh -c " + ShellQuoted(strVlc));
        const std::string strLog = ReadBytes(log);
        ASSERT_EQ(run.nStatus, 0) << run.strOutput << strLog;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(strLog, match, entries)) << strLog;
        EXPECT_EQ(std::stoull(match[1]), film.nTicks) << "VLC's length in ticks";
        EXPECT_TRUE(std::regex_search(strLog, chosen)) << "no index of the film's own: " << strLog;
        for (const char* pszComplaint :
             {"broken or missing index", "no key frame set", "avi demux error"}) {
            EXPECT_EQ(strLog.find(pszComplaint), std::string::npos) << strLog;
        }
        const std::string strPassed = ReadBytes(pictures);
        std::string strExpected;
        for (std::size_t i = 0; i + 1 < film.nPictures; ++i) {
            strExpected.append(s_pictures[i].begin(), s_pictures[i].end());
        }
        EXPECT_TRUE(strPassed == strExpected ||
                    strPassed == strExpected + std::string(s_pictures[film.nPictures - 1].begin(),
                                                           s_pictures[film.nPictures - 1].end()))
            << strPassed.size() << " bytes passed on, not the film's pictures";
    }
}

// Walked chunk by chunk, the film's indexes say where each of its chunks is: every 00dc chunk of
// the movie lists is listed once, in order, by an index chunk (ix00) that the super index (indx)
// lists, and those of the first part by its legacy index (idx1). Strict readers reject an index
// that points elsewhere; empty chunks count, also where an index chunk stands between two.
TEST_F(FilmReadersTest, EveryIndexEntryLocatesItsChunk) {
    constexpr std::uint32_t KEY_FRAME_CLEARED = 0x80000000u;
    constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;
    for (const char* pszFilm :
         {"whole, in one part", "whole, in many parts", "cut off after 41 pictures"}) {
        const Film& film = FilmNamed(pszFilm);
        SCOPED_TRACE(film.strName);
        const std::string strBytes = ReadBytes(film.path);
        FilmWalk walk;
        ASSERT_NO_FATAL_FAILURE(walk = Walk(strBytes));
        EXPECT_EQ(walk.nEnd, strBytes.size()) << "the parts end where the file does";
        std::vector<RiffChunk> data, indexes, supers, legacies;
        for (const RiffChunk& chunk : walk.chunks) {
            if (chunk.strFourCc == "00dc" && chunk.strList == "movi") {
                data.push_back(chunk);
            } else if (chunk.strFourCc == "ix00" && chunk.strList == "movi") {
                indexes.push_back(chunk);
            } else if (chunk.strFourCc == "indx" && chunk.strList == "strl") {
                supers.push_back(chunk);
            } else if (chunk.strFourCc == "idx1" && chunk.strList == "AVI ") {
                legacies.push_back(chunk);
            }
        }
        ASSERT_EQ(supers.size(), 1u);
        ASSERT_EQ(legacies.size(), 1u);
        ASSERT_EQ(std::count_if(data.begin(), data.end(),
                                [](const RiffChunk& chunk) { return chunk.nSize > 0; }),
                  static_cast<std::ptrdiff_t>(film.nPictures));
        EXPECT_EQ(data.size(), film.nTicks) << "a chunk for every tick";

        // The super index: an index of index chunks, one entry for each, saying how many ticks
        // it covers.
        const std::uint64_t nSuper = supers[0].nAt;
        EXPECT_EQ(Little(strBytes, nSuper + 8, 2), 4u) << "wLongsPerEntry";
        EXPECT_EQ(Little(strBytes, nSuper + 10, 1), 0u) << "bIndexSubType";
        EXPECT_EQ(Little(strBytes, nSuper + 11, 1), 0u) << "bIndexType: AVI_INDEX_OF_INDEXES";
        EXPECT_EQ(Little32(strBytes, nSuper + 12), indexes.size()) << "nEntriesInUse";
        EXPECT_EQ(strBytes.substr(nSuper + 16, 4), "00dc");
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const std::uint64_t nEntry = nSuper + 32 + 16 * i;
            EXPECT_EQ(Little(strBytes, nEntry, 8), indexes[i].nAt) << "super entry " << i;
            EXPECT_EQ(Little32(strBytes, nEntry + 8), indexes[i].nSize + 8) << "super entry " << i;
            EXPECT_EQ(Little32(strBytes, nEntry + 12), Little32(strBytes, indexes[i].nAt + 12))
                << "super entry " << i << ": its ticks are its chunk's entries";
        }

        // The index chunks: each entry's offset from the base is the data of its chunk.
        std::size_t nNext = 0;
        for (const RiffChunk& index : indexes) {
            SCOPED_TRACE("the index chunk at " + std::to_string(index.nAt));
            EXPECT_EQ(Little(strBytes, index.nAt + 8, 2), 2u) << "wLongsPerEntry";
            EXPECT_EQ(Little(strBytes, index.nAt + 10, 1), 0u) << "bIndexSubType";
            EXPECT_EQ(Little(strBytes, index.nAt + 11, 1), 1u) << "bIndexType: AVI_INDEX_OF_CHUNKS";
            const std::uint32_t nInUse = Little32(strBytes, index.nAt + 12);
            EXPECT_GT(nInUse, 0u);
            ASSERT_LE(32 + 8 * std::uint64_t{nInUse}, index.nSize + 8u) << "nEntriesInUse";
            EXPECT_EQ(strBytes.substr(index.nAt + 16, 4), "00dc") << "dwChunkId";
            const std::uint64_t nBase = Little(strBytes, index.nAt + 20, 8);
            EXPECT_EQ(nBase, walk.moviAt[index.nPart]) << "qwBaseOffset: its part's movie list";
            for (std::uint32_t i = 0; i < nInUse; ++i, ++nNext) {
                ASSERT_LT(nNext, data.size()) << "more entries than chunks";
                const std::uint64_t nEntry = index.nAt + 32 + 8 * std::uint64_t{i};
                const std::uint32_t nSize = Little32(strBytes, nEntry + 4);
                EXPECT_EQ(nBase + Little32(strBytes, nEntry) - 8, data[nNext].nAt) << "entry " << i;
                EXPECT_EQ(nSize & ~KEY_FRAME_CLEARED, data[nNext].nSize) << "entry " << i;
                if (data[nNext].nSize > 0) {
                    EXPECT_EQ(nSize & KEY_FRAME_CLEARED, 0u) << "entry " << i << ": a key frame";
                }
            }
        }
        EXPECT_EQ(nNext, data.size()) << "a chunk that no index chunk lists";

        // The legacy index: offsets from the first part's "movi" to the chunks' headers.
        const std::uint64_t nLegacy = legacies[0].nAt;
        const std::uint64_t nMovi = walk.moviAt[0] + 8;
        std::vector<RiffChunk> firstPart;
        std::copy_if(data.begin(), data.end(), std::back_inserter(firstPart),
                     [](const RiffChunk& chunk) { return chunk.nPart == 0; });
        ASSERT_EQ(legacies[0].nSize / 16, firstPart.size());
        if (indexes.size() > 1) {
            EXPECT_GT(std::count_if(indexes.begin(), indexes.end(),
                                    [](const RiffChunk& chunk) { return chunk.nPart == 0; }),
                      1)
                << "the first part of a small layout holds more than one index chunk";
        }
        std::size_t nEmpty = 0;
        for (std::size_t i = 0; i < firstPart.size(); ++i) {
            const std::uint64_t nEntry = nLegacy + 8 + 16 * i;
            EXPECT_EQ(strBytes.substr(nEntry, 4), "00dc") << "legacy entry " << i;
            EXPECT_EQ(Little32(strBytes, nEntry + 4), firstPart[i].nSize > 0 ? AVIIF_KEYFRAME : 0)
                << "legacy entry " << i;
            EXPECT_EQ(nMovi + Little32(strBytes, nEntry + 8), firstPart[i].nAt)
                << "legacy entry " << i << " points elsewhere";
            EXPECT_EQ(Little32(strBytes, nEntry + 12), firstPart[i].nSize) << "legacy entry " << i;
            nEmpty += firstPart[i].nSize == 0 ? 1 : 0;
        }
        EXPECT_GT(nEmpty, 0u) << "the pace leaves ticks without a picture";
    }
}

// A seek lands on the picture of its time in every part: ffmpeg reads the parts' own indexes,
// and falls back to the first part's legacy index, in silence, when they do not say they index
// chunks, as VLC then refuses to seek at all.
TEST_F(FilmReadersTest, SeeksLandOnThePictureOfTheirTimeInEveryPart) {
    const fs::path& film = FilmNamed("whole, in many parts").path;
    for (const std::size_t i : {std::size_t{12}, std::size_t{33}, std::size_t{57}}) {
        SCOPED_TRACE(i);
        // Half a tick after the picture's own: the seek goes back to it, every picture a key.
        char szAt[32];
        std::snprintf(szAt, sizeof szAt, "%.4f", (static_cast<double>(s_ticks[i]) + 0.5) / 60);
        const ToolRun run =
            RunTool("ffprobe -v error -select_streams v:0 -read_intervals " + std::string(szAt) +
                    "%+#1 -show_entries packet=pts -of csv=p=0 " + Quoted(film));
        EXPECT_EQ(run.nStatus, 0) << run.strOutput;
        EXPECT_EQ(run.strOutput, std::to_string(s_ticks[i]) + "\n");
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
        for (std::size_t i = 0; i < s_pictures.size(); ++i) {
            ASSERT_TRUE(writer.AddPicture(s_pictures[i], s_ticks[i]).bOk);
        }
        ASSERT_TRUE(writer.Finish(s_ticks.back() + 30).bOk);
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
        for (; nWritten < s_pictures.size() && !bRefused; ++nWritten) {
            bRefused = !writer.AddPicture(s_pictures[nWritten], s_ticks[nWritten]).bOk;
        }
        nWritten -= bRefused ? 1 : 0;
        bRefused = bRefused || !writer.Finish(s_ticks.back() + 30).bOk;
        ASSERT_TRUE(bRefused);
        ASSERT_TRUE(writer.Salvage().bOk);
        ASSERT_TRUE(file.Close().bOk);
        const std::size_t nKept = static_cast<std::size_t>(writer.GetPictures());
        EXPECT_EQ(nKept, nWritten) << "every picture written before the refusal is kept";
        EXPECT_EQ(PartsEnd(film), fs::file_size(film)) << "a cut picture was left behind";
        EXPECT_EQ(Packets(film).size(), nKept);
        EXPECT_EQ(Extracted(film, m_dir.Path() / ("full" + std::to_string(nCapacity))),
                  std::vector<Bytes>(s_pictures.begin(),
                                     s_pictures.begin() + static_cast<std::ptrdiff_t>(nKept)));
    }
}

// A kill while the first part's legacy index is written (no salvage: the process is gone) leaves
// a film whose every picture a reader finds is one that was written: no entry half written,
// or still zeros, is taken for a picture.
TEST_F(FilmReadersTest, AKillWhileTheLegacyIndexIsWrittenLeavesNoFalsePictures) {
    const std::string strWhole = ReadBytes(FilmNamed("whole, in many parts").path);
    const std::size_t nIdx1 = strWhole.find("idx1");
    ASSERT_NE(nIdx1, std::string::npos);
    std::set<std::string> sizes;
    for (const Bytes& picture : s_pictures) {
        sizes.insert(std::to_string(picture.size()));
    }
    for (const std::size_t nEntries : {std::size_t{0}, std::size_t{3}, std::size_t{11}}) {
        SCOPED_TRACE(std::to_string(nEntries) + " entries written");
        const fs::path film = m_dir.Path() / ("killed" + std::to_string(nEntries) + ".avi");
        // The kill comes in the middle of the next entry.
        CCappedRecordFile file(Create(film), nIdx1 + 8 + 16 * nEntries + 7);
        CAviWriter writer(file, 60, 1, SMALL);
        ASSERT_TRUE(writer.Begin(64, 48).bOk);
        for (std::size_t i = 0; i < s_pictures.size(); ++i) {
            if (!writer.AddPicture(s_pictures[i], s_ticks[i]).bOk) {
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
