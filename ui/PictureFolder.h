// Where the viewer saves its pictures.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/Outcome.h"

class CFrameStore;
class ISettings;

// The folder the user chose in the window menu is remembered and used from then on; a folder
// given on the command line stands for this run instead; otherwise the default that the
// program's entry gives (the folder it started in). A remembered or given folder that is gone
// or cannot be written at start gives way to the default, and says so once. Window thread only.
class CPictureFolder {
public:
    CPictureFolder(ISettings& settings, CFrameStore& store, std::filesystem::path defaultFolder,
                   std::optional<std::filesystem::path> commandLineFolder);

    // Points the store at the folder to start with. A failure, with a line for the user, when a
    // remembered or given folder could not be used and the default was taken instead.
    Outcome Start();
    // The user chose strFolder (UTF-8): a failure, with a line for the user, when it cannot
    // take pictures (the store keeps its folder), or when it could not be remembered (it is
    // used all the same).
    Outcome Choose(const std::string& strFolder);
    // The store's folder, UTF-8.
    std::string Current() const;

    // The folder the program was started in ("." when it has gone).
    static std::filesystem::path StartedIn();
    // --folder's value (UTF-8) as an absolute folder; nothing without one.
    static std::optional<std::filesystem::path> FromCommandLine(
        const std::optional<std::string>& strFolder);

    // Why folder cannot take pictures now; nothing when it can.
    static std::optional<std::string> WhyUnusable(const std::filesystem::path& folder);

    static constexpr const char* SETTINGS_GROUP = "Pictures";
    static constexpr const char* SETTINGS_NAME = "Folder";

private:
    ISettings& m_settings;
    CFrameStore& m_store;
    std::filesystem::path m_default;
    std::optional<std::filesystem::path> m_commandLine;
};
