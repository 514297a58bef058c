// Records saved pictures as one playable film, with a table of them beside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Outcome.h"
#include "capture/AviWriter.h"
#include "capture/JpegSize.h"
#include "capture/RecordLog.h"
#include "files/IRecordFile.h"

// One recording at a time: an MJPEG AVI (CAviWriter) and a CSV table of the same name
// (CRecordLog). Each picture stands in the film at the time it came, on a time base of
// TICKS_PER_SECOND (a time-lapse's: TICKS_PER_INTERVAL to its interval), so a film plays as long
// as it was recorded; or, with a playback rate, each picture is one frame at that rate (a
// time-lapse shown faster). A picture of another size than the film's begins a new film, numbered
// on, so every film's headers tell its pictures' size; the new table's first row says why.
//
// A failure to write (a full disk, a folder gone) stops the recording at once, the film cut back
// to its last whole picture, and fails with the path and the cause. One thread at a time (a
// recording sink's own).
class CVideoRecorder {
public:
    using Clock = std::chrono::steady_clock;
    // Creates a file that must not exist yet (CreateRecordFile).
    using CreateFile =
        std::function<Outcome(const std::string& strName, std::unique_ptr<IRecordFile>* ppFile)>;

    // Every tick costs the film an index entry or two, picture or not: at 30 a second a picture
    // stands within 1/60 s of its time, and only pictures bunched by a held-up window, or a
    // camera faster than 30 a second, end up a tick apart, behind it.
    static constexpr std::uint32_t TICKS_PER_SECOND = 30;
    // A time-lapse's pictures come an interval apart: ten ticks to an interval keep each within a
    // twentieth of it, and a week of one picture a minute needs some 100,000 ticks, not 18
    // million.
    static constexpr std::uint32_t TICKS_PER_INTERVAL = 10;

    // A film of the recording, as it stands or as it ended.
    struct Film {
        std::string strPath;  // UTF-8
        std::uint64_t nPictures = 0;
        double dSeconds = 0;  // how long it plays
    };

    struct Picture {
        std::span<const std::uint8_t> jpeg;
        Clock::time_point arrival;
        std::chrono::system_clock::time_point wallClock;
        std::int32_t nFile = -1;  // the number of its saved file
        std::uint32_t nCutImages = 0;
        std::uint32_t nReconnects = 0;
    };

    explicit CVideoRecorder(CreateFile createFile, AviLayout layout = {});
    ~CVideoRecorder();  // a recording still under way is ended as Stop would, quietly

    CVideoRecorder(const CVideoRecorder&) = delete;
    CVideoRecorder& operator=(const CVideoRecorder&) = delete;

    // Later recordings go to file (its table beside it, .csv in place of its extension); by
    // default, and after an empty path, each goes to the next Moravik_<n>.avi in Start's folder.
    void SetFile(std::filesystem::path file) { m_file = std::move(file); }
    // Frames a second a film plays at, one picture each; 0 (the default): at their real times.
    void SetPlaybackRate(double dFramesPerSecond) { m_dPlaybackRate = dFramesPerSecond; }
    double GetPlaybackRate() const { return m_dPlaybackRate; }
    // The pictures come dSeconds apart (a time-lapse): at their real times the film's tick is a
    // tenth of that; 0 (the default): TICKS_PER_SECOND.
    void SetPictureInterval(double dSeconds) { m_dInterval = dSeconds; }

    // Creates the film and its table, numbered on from the highest Moravik_<n>.avi in folder
    // unless a file was set. Fails when they cannot be created.
    Outcome Start(const std::filesystem::path& folder);
    bool IsRecording() const { return m_pFilm != nullptr; }
    // The first picture begins the film. Fails with the recording stopped.
    Outcome Add(const Picture& picture);
    // The last picture holds until now; the film gets its closing index. Fails when that cannot
    // be written (the film still plays up to its last picture).
    Outcome Stop(Clock::time_point now);
    // Brings what was written since the last time to the disk, so a power cut keeps it.
    Outcome Sync();

    // The film under way or the last one (UTF-8); empty before the first.
    const std::string& GetPath() const { return m_strPath; }
    // The films of the recording under way or of the last one, in order: more than one when the
    // picture size changed.
    const std::vector<Film>& GetFilms() const { return m_films; }
    std::uint64_t GetPictures() const { return m_pWriter ? m_pWriter->GetPictures() : 0; }

private:
    // Creates the next film of the recording and its table, with the table's header.
    Outcome OpenFilm();
    // The last picture holds until nEndTick; the film is closed.
    Outcome EndFilm(std::uint64_t nEndTick);
    // Ends the film at picture's time for one of size, which begins the next.
    Outcome NextFilm(const Picture& picture, const PictureSize& size);
    // The film and table names: the set file (then "<name>-2", "-3"… for the films that
    // continue it), or the first free number in the folder.
    Outcome CreateFiles();
    // Both files, or neither and why.
    Outcome TryCreate(const std::filesystem::path& film, const std::filesystem::path& table);
    std::uint64_t TickOf(Clock::time_point when) const;
    double Seconds(Clock::time_point when) const;
    // Stops on a failure: what can be kept is kept, the files closed; the failure to tell.
    Outcome Fail(const Outcome& why);
    // The film just removed is not one of the recording's.
    void ForgetFilm();
    // Closes both files; the first failure to close, if any.
    Outcome CloseFiles();

    CreateFile m_createFile;
    AviLayout m_layout;
    std::filesystem::path m_file;
    std::filesystem::path m_folder;
    double m_dPlaybackRate = 0;
    double m_dInterval = 0;

    std::unique_ptr<IRecordFile> m_pFilm;
    std::unique_ptr<IRecordFile> m_pTable;
    std::unique_ptr<CAviWriter> m_pWriter;
    std::unique_ptr<CRecordLog> m_pLog;
    std::string m_strPath;
    std::uint32_t m_nRate = TICKS_PER_SECOND;
    std::uint32_t m_nScale = 1;
    std::optional<Clock::time_point> m_start;  // the first picture's arrival
    bool m_bBegun = false;                     // the headers are written
    bool m_bSized = false;                     // the headers carry a picture size
    PictureSize m_size;                        // that size
    std::string m_strNote;                     // for the film's first row
    std::vector<Film> m_films;
    bool m_bDirty = false;  // written since the last Sync
};
