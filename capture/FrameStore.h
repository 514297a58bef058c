// Saves every received frame as the next numbered file in its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Writes each frame unchanged into "Moravik_<n>.jpg" in the folder it is given. Before the first
// save of a run the store looks once at the folder and counts on from one past the highest number
// there, so the newest picture always carries the highest number, even after older ones were
// deleted. A file that exists already is never replaced: its number is passed over and counting
// goes on after it. After Moravik_2147483647.jpg counting starts again at 0, passing over taken
// names.
//
// Window thread only.
class CFrameStore {
public:
    // The folder need not exist yet: a folder that is missing at a save is an error of that
    // save.
    explicit CFrameStore(std::filesystem::path folder);

    const std::filesystem::path& GetFolder() const { return m_folder; }
    // Later pictures go to folder, numbered on from the highest there.
    void SetFolder(std::filesystem::path folder);
    // Writes length bytes from bytes in one write and closes the file. Returns true; a file
    // that cannot be created, written or closed raises CFileError with the full path and the
    // cause. A file that was created but not completely written is removed first, so no cut
    // picture is left behind. Every number tried is used up, saved or not.
    bool SaveFrame(const std::uint8_t* bytes, std::int32_t length);

    static std::string FileName(std::int32_t nNumber);

    // The number and the full path (UTF-8) of the file the last SaveFrame wrote; -1 and empty
    // before the first.
    std::int32_t GetLastNumber() const { return m_nLastNumber; }
    const std::string& GetLastPath() const { return m_strLastPath; }

private:
    // Moves m_nNextNumber past every numbered name in the folder. A folder that
    // cannot be listed leaves it at 0: creating the file reports any real problem.
    void CountOnFromSavedImages();
    std::int32_t TakeNumber();

    std::filesystem::path m_folder;
    std::int32_t m_nNextNumber = 0;
    bool m_bCounted = false;
    std::int32_t m_nLastNumber = -1;
    std::string m_strLastPath;
};
