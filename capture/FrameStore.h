// Saves every received frame as the next numbered file in its folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "capture/FileNameTemplate.h"
#include "capture/IPictureSink.h"

// Writes each frame unchanged into a file named by its template, "Moravik_<n>.jpg" unless told
// otherwise, in the folder it is given. Before the first save of a run the store looks once at
// the folder and counts on from one past the highest number in a name of its template there, so
// the newest picture always carries the highest number, even after older ones were deleted. A
// file that exists already is never replaced: its number is passed over and counting goes on
// after it. After number 2147483647 counting starts again at 0, passing over taken names.
//
// A template without {n} numbers only a name that is taken: each save tries the name without a
// number first (unless it is the name of the save before), then -1, -2, ... on from there.
//
// As a sink it saves every picture it is handed, and names the file in the picture for the
// sinks after it; a picture it cannot save holds video until the user resumes it.
//
// Window thread only.
class CFrameStore : public IPictureSink {
public:
    // The local time a picture is named with, read once a save and only by a template that
    // shows it; nothing when the system cannot tell it.
    using LocalClock = std::function<std::optional<std::tm>()>;

    // The folder need not exist yet: a folder that is missing at a save is an error of that
    // save.
    explicit CFrameStore(std::filesystem::path folder, CFileNameTemplate nameTemplate = {},
                         LocalClock localTime = SystemLocalTime);

    // This system's clock in its time zone. Uses std::localtime's shared result, so it is
    // called only on the thread that formats times.
    static std::optional<std::tm> SystemLocalTime();

    const std::filesystem::path& GetFolder() const { return m_folder; }
    // Later pictures go to folder, numbered on from the highest there.
    void SetFolder(std::filesystem::path folder);
    // The one folder the store makes itself, its last part alone, when the first save into it
    // finds it missing: a folder of the program's own inside one the user has. Any other
    // folder that is missing stays an error of the save.
    void MakeWhenMissing(std::filesystem::path folder);
    // Writes length bytes from bytes in one write and closes the file. A file that cannot be
    // created, written or closed fails with the full path and the cause, and for a refused create
    // the system's hint on a line of its own (a clock with no local time names the template
    // instead). A file that was created but not completely written is removed first, so no cut
    // picture is left behind. Every number tried is used up, saved or not.
    Outcome SaveFrame(const std::uint8_t* bytes, std::int32_t length);

    SinkReply Take(CompletedPicture& picture) override;

    // The name of the default template, Moravik_<n>.jpg.
    static std::string FileName(std::int32_t nNumber);

    // The number and the full path (UTF-8) of the file the last SaveFrame wrote; -1 and empty
    // before the first.
    std::int32_t GetLastNumber() const { return m_nLastNumber; }
    const std::string& GetLastPath() const { return m_strLastPath; }

private:
    // Moves m_nNextNumber past every name of the template in the folder. A folder that
    // cannot be listed leaves it at 0: creating the file reports any real problem.
    void CountOnFromSavedImages();
    // Makes m_folder when it is the one to make and is missing.
    Outcome MakeFolderIfItsOurs();
    std::int32_t TakeNumber();

    std::filesystem::path m_folder;
    CFileNameTemplate m_nameTemplate;
    LocalClock m_localTime;
    std::int32_t m_nNextNumber = 0;
    bool m_bCounted = false;
    std::optional<std::filesystem::path> m_ownFolder;
    bool m_bFolderLookedAt = false;  // since the folder was set
    // A template without {n}: the last save's name without a number, whose numbers are used up.
    std::optional<std::string> m_strLastBaseName;
    std::int32_t m_nLastNumber = -1;
    std::string m_strLastPath;
};
