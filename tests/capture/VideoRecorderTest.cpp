#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "support/MemoryRecordFile.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = CVideoRecorder::Clock;

class VideoRecorderTest : public testing::Test {
protected:
    CVideoRecorder::CreateFile InMemory() { return MemoryDisk::Creator(m_pDisk); }
    CVideoRecorder::Picture At(Clock::time_point arrival, std::int32_t nFile = 0) {
        m_pictures.push_back(WithNumber(m_photo, static_cast<std::uint32_t>(nFile)));
        CVideoRecorder::Picture picture;
        picture.jpeg = m_pictures.back();
        picture.arrival = arrival;
        picture.nFile = nFile;
        return picture;
    }
    std::vector<std::vector<std::string>> TableRows() {
        return CsvRows(m_pDisk->files[(fs::path("films") / "film.csv").string()]);
    }

    // The film's chunks of a picture's size: the pictures it holds.
    std::size_t PictureChunks(const Bytes& film) const {
        std::set<std::size_t> sizes;
        for (const Bytes& picture : m_pictures) {
            sizes.insert(picture.size());
        }
        std::size_t nCount = 0;
        for (const std::size_t nSize : sizes) {
            Bytes header = {'0', '0', 'd', 'c'};
            for (int i = 0; i < 4; ++i) {
                header.push_back(static_cast<std::uint8_t>(nSize >> (8 * i)));
            }
            for (auto at = film.begin();
                 (at = std::search(at, film.end(), header.begin(), header.end())) != film.end();
                 ++at) {
                ++nCount;
            }
        }
        return nCount;
    }

    std::shared_ptr<MemoryDisk> m_pDisk = std::make_shared<MemoryDisk>();
    Bytes m_photo = ReadTestImage("quadrants_64x48.jpg");
    std::vector<Bytes> m_pictures{};
    const Clock::time_point m_start = Clock::time_point{} + 10h;
};

// Each picture stands at the tick of its time, within half a tick (1/60 s), however irregular the
// pace; pictures that came together (a held-up window) follow each other a tick apart.
TEST_F(VideoRecorderTest, PicturesStandAtTheirArrivalTimesOrATickAfterTheOneBefore) {
    CVideoRecorder recorder(InMemory());
    recorder.SetFile(fs::path("films") / "film.avi");
    ASSERT_TRUE(recorder.Start("unused"));
    const std::vector<Clock::duration> arrivals = {0ms,   7ms,    9ms,    9ms,    480ms,
                                                   481ms, 2017ms, 2017ms, 2017ms, 65003ms};
    // Ticks of 1/30 s: 7 ms and 9 ms round to tick 0, which the first holds; 480 ms is 14.4.
    const std::vector<long> ticks = {0, 1, 2, 3, 14, 15, 61, 62, 63, 1950};
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        ASSERT_TRUE(recorder.Add(At(m_start + arrivals[i], static_cast<std::int32_t>(i))));
    }
    ASSERT_TRUE(recorder.Stop(m_start + 70s));
    EXPECT_FALSE(recorder.IsRecording());

    const auto rows = TableRows();
    ASSERT_EQ(rows.size(), arrivals.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 12u);
        EXPECT_EQ(rows[i][0], std::to_string(i));
        EXPECT_EQ(rows[i][1], std::to_string(i));
        EXPECT_EQ(std::stol(rows[i][2]), ticks[i]) << "picture " << i;
        EXPECT_NEAR(std::stod(rows[i][3]), ticks[i] / 30.0, 1e-6);
        EXPECT_NEAR(std::stod(rows[i][4]), std::chrono::duration<double>(arrivals[i]).count(),
                    1e-6);
        EXPECT_EQ(rows[i][7], "64");
        EXPECT_EQ(rows[i][8], "48");
    }
    EXPECT_GT(m_pDisk->syncs[(fs::path("films") / "film.avi").string()], 0);
}

// A time-lapse at its real times: ten ticks to its interval, so a week of one picture a minute
// is a film of about its pictures' size.
TEST_F(VideoRecorderTest, ATimeLapseTicksTenTimesAnInterval) {
    CVideoRecorder recorder(InMemory());
    recorder.SetFile(fs::path("films") / "film.avi");
    recorder.SetPictureInterval(60);
    ASSERT_TRUE(recorder.Start("unused"));
    const std::uint64_t nWeek = 7 * 24 * 60;
    for (std::uint64_t i = 0; i < nWeek; ++i) {
        // A minute apart, give or take two seconds.
        const auto at = std::chrono::seconds(60 * i + (i % 5)) - 2s;
        ASSERT_TRUE(recorder.Add(
            At(m_start + std::max<Clock::duration>(at, 0s), static_cast<std::int32_t>(i))));
    }
    ASSERT_TRUE(recorder.Stop(m_start + std::chrono::hours(24 * 7)));
    const std::uint64_t nFilm = m_pDisk->files[(fs::path("films") / "film.avi").string()].size();
    const std::uint64_t nPictures = nWeek * m_photo.size();
    EXPECT_LT(nFilm, nPictures * 2) << "a week's film of " << nPictures << " bytes of pictures";
    const auto rows = TableRows();
    ASSERT_EQ(rows.size(), nWeek);
    EXPECT_EQ(rows[1][2], "10");
    EXPECT_NEAR(std::stod(rows[1][3]), 60.0, 3.0);
}

// A time-lapse shown faster: one picture a frame, whenever they came.
TEST_F(VideoRecorderTest, APlaybackRateShowsEachPictureForOneFrame) {
    CVideoRecorder recorder(InMemory());
    recorder.SetFile(fs::path("films") / "film.avi");
    recorder.SetPlaybackRate(25);
    ASSERT_TRUE(recorder.Start("unused"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(recorder.Add(At(m_start + std::chrono::minutes(10 * i), i)));
    }
    ASSERT_TRUE(recorder.Stop(m_start + 1h));
    const auto rows = TableRows();
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i][2], std::to_string(i));
        EXPECT_NEAR(std::stod(rows[i][3]), i / 25.0, 1e-6);
    }
}

// A picture of another size ends the film at its time and begins the next, numbered on from a
// set name as from the default one, so each film's headers tell its pictures' size; the new
// table's first row says why. A film cut short of its pictures is not kept.
TEST_F(VideoRecorderTest, APictureOfAnotherSizeBeginsTheNextFilm) {
    const Bytes large = ReadTestImage("plasma_320x240.jpg");
    CVideoRecorder recorder(InMemory());
    recorder.SetFile(fs::path("films") / "film.avi");
    m_pDisk->files[(fs::path("films") / "film-2.avi").string()];  // taken: passed over
    ASSERT_TRUE(recorder.Start("unused"));
    ASSERT_TRUE(recorder.Add(At(m_start)));
    ASSERT_TRUE(recorder.Add(At(m_start + 1s, 1)));
    CVideoRecorder::Picture bigger = At(m_start + 2s, 2);
    bigger.jpeg = large;
    ASSERT_TRUE(recorder.Add(bigger));
    bigger.arrival = m_start + 3s;
    ASSERT_TRUE(recorder.Add(bigger));
    ASSERT_TRUE(recorder.Add(At(m_start + 4s, 4)));
    ASSERT_TRUE(recorder.Stop(m_start + 5s));

    const std::vector<CVideoRecorder::Film> films = recorder.GetFilms();
    ASSERT_EQ(films.size(), 3u);
    const std::vector<std::string> names = {"film.avi", "film-3.avi", "film-4.avi"};
    const std::vector<std::uint64_t> pictures = {2, 2, 1};
    const std::vector<double> seconds = {2, 2, 1};
    for (std::size_t i = 0; i < films.size(); ++i) {
        EXPECT_EQ(fs::path(films[i].strPath).filename(), names[i]);
        EXPECT_EQ(films[i].nPictures, pictures[i]);
        EXPECT_NEAR(films[i].dSeconds, seconds[i], 1.0 / 30);
    }
    const auto rows = CsvRows(m_pDisk->files[(fs::path("films") / "film-3.csv").string()]);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(0), "0");
    EXPECT_EQ(rows[0].at(2), "0") << "the new film begins with its picture";
    EXPECT_EQ(rows[0].at(7) + "x" + rows[0].at(8), "320x240");
    EXPECT_EQ(rows[0].at(11), "picture size 320x240 after 64x48; continues film.avi");
    EXPECT_EQ(rows[1].size(), 12u);
    EXPECT_EQ(rows[1].at(11), "");
    const auto last = CsvRows(m_pDisk->files[(fs::path("films") / "film-4.csv").string()]);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].at(11), "picture size 64x48 after 320x240; continues film-3.avi");
    EXPECT_EQ(TableRows().size(), 2u);
}

// A full disk stops the recording at once with the film's path and the cause; later pictures
// are not recorded, and the film keeps what it had, its table telling of the same pictures
// whether the picture or its row was refused.
TEST_F(VideoRecorderTest, AFailureStopsTheRecordingWithThePathAndTheCause) {
    const std::string strFilm = (fs::path("films") / "film.avi").string();
    const std::string strTable = (fs::path("films") / "film.csv").string();
    for (const std::string& strFull : {strFilm, strTable}) {
        SCOPED_TRACE(strFull + " refused");
        m_pDisk = std::make_shared<MemoryDisk>();
        CVideoRecorder recorder(InMemory());
        recorder.SetFile(fs::path("films") / "film.avi");
        ASSERT_TRUE(recorder.Start("unused"));
        ASSERT_TRUE(recorder.Add(At(m_start)));
        ASSERT_TRUE(recorder.Add(At(m_start + 1s, 1)));
        const std::uint64_t nKept =
            m_pDisk->files[(fs::path("films") / "film.avi").string()].size();
        m_pDisk->refusing.insert(strFull);
        const Outcome failed = recorder.Add(At(m_start + 2s, 2));
        ASSERT_FALSE(failed) << "a full disk went unnoticed";
        EXPECT_NE(failed.strLine.find("film."), std::string::npos) << failed.strLine;
        EXPECT_NE(failed.strLine.find(std::strerror(ENOSPC)), std::string::npos) << failed.strLine;
        EXPECT_EQ(failed.nSystemCode, ENOSPC);
        EXPECT_FALSE(recorder.IsRecording());
        EXPECT_TRUE(recorder.Add(At(m_start + 3s, 3))) << "nothing to record into, nothing to fail";
        // Cut back to the last whole picture: no more than its legacy index was added.
        const std::uint64_t nNow = m_pDisk->files[(fs::path("films") / "film.avi").string()].size();
        EXPECT_LE(nNow, nKept + 8 + 16 * 70);
        EXPECT_EQ(TableRows().size(), 2u);
        EXPECT_EQ(PictureChunks(m_pDisk->files[strFilm]), 2u);
        EXPECT_EQ(m_pDisk->files[(fs::path("films") / "film.csv").string()].back(), '\n')
            << "a part of a row was left";
    }
}

// On a real disk: numbered after the highest film, passing over a number whose table is taken;
// a run without a picture leaves nothing behind; a film that cannot be created says why.
TEST(VideoRecorderFilesTest, FilmsAreNumberedOnAndNeverReplaceAFile) {
    const CTempDir folder("films");
    std::ofstream(folder.Path() / "Moravik_4.avi") << "an older film";
    std::ofstream(folder.Path() / "Moravik_5.csv") << "a table left alone";
    CVideoRecorder recorder(CreateRecordFile);
    ASSERT_TRUE(recorder.Start(folder.Path()));
    EXPECT_EQ(fs::path(recorder.GetPath()).filename(), "Moravik_6.avi");
    EXPECT_TRUE(fs::exists(folder.Path() / "Moravik_6.csv"));
    ASSERT_TRUE(recorder.Stop(Clock::now()));
    EXPECT_FALSE(fs::exists(folder.Path() / "Moravik_6.avi")) << "no picture, no film";
    EXPECT_FALSE(fs::exists(folder.Path() / "Moravik_6.csv"));
    EXPECT_FALSE(fs::exists(folder.Path() / "Moravik_5.avi"));

    recorder.SetFile(folder.Path() / "Moravik_4.avi");
    EXPECT_EQ(recorder.Start(folder.Path()).nSystemCode, EEXIST);
    std::ifstream older(folder.Path() / "Moravik_4.avi");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older film");
    recorder.SetFile(folder.Path() / "gone" / "film.avi");
    const Outcome failed = recorder.Start(folder.Path());
    ASSERT_FALSE(failed) << "a film in a missing folder was begun";
    EXPECT_NE(failed.strLine.find("film.avi"), std::string::npos) << failed.strLine;
    EXPECT_FALSE(recorder.IsRecording());
}

}  // namespace
