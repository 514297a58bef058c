/*
 * Settles which folder the frame store saves into and hands it over through SetFolder. Start takes
 * the command line's folder, else the stored one, else the default; Choose switches folders later
 * and writes the new one to the settings. Both put a folder through WhyUnusable before the store
 * gets it, except the default, which goes in untested.
 */
#include "ui/PictureFolder.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "capture/FrameStore.h"
#include "files/NewFile.h"
#include "res/Strings.h"
#include "ui/ISettings.h"

namespace {

// In C++20 u8string holds char8_t, so its bytes are copied into a plain std::string.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string strPath = path.u8string();
    return std::string(strPath.begin(), strPath.end());
}

// The u8string marks the bytes as UTF-8; on Windows a path built from a plain std::string would be
// read in the local code page.
std::filesystem::path FromUtf8(const std::string& strPath) {
    return std::filesystem::path(std::u8string(strPath.begin(), strPath.end()));
}

}  // namespace

CPictureFolder::CPictureFolder(ISettings& settings, CFrameStore& store,
                               std::filesystem::path defaultFolder,
                               std::optional<std::filesystem::path> commandLineFolder)
    : m_settings(settings),
      m_store(store),
      m_default(std::move(defaultFolder)),
      m_commandLine(std::move(commandLineFolder)) {}

std::filesystem::path CPictureFolder::StartedIn() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : folder;
}

std::optional<std::filesystem::path> CPictureFolder::FromCommandLine(
    const std::optional<std::string>& strFolder) {
    if (!strFolder) {
        return std::nullopt;
    }
    const std::filesystem::path folder = FromUtf8(*strFolder);
    std::error_code ec;
    // Resolved against the current directory: "pics" given in /home/u becomes /home/u/pics. On an
    // error the value stays as it was given.
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return ec ? folder : absolute;
}

// Writing is the only sure test: permissions, a read-only mount and an ACL all answer it.
std::optional<std::string> CPictureFolder::WhyUnusable(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return Utf8(folder) + ": " + (ec ? ec.message() : "there is no such folder");
    }
    std::random_device random;
    // The random part makes it unlikely that two running copies probe with the same file.
    const std::filesystem::path probe = folder / (".moravik-" + std::to_string(random()) + ".tmp");
    std::FILE* pFile = nullptr;
    if (const Outcome created = CreateNewFile(Utf8(probe), &pFile); !created) {
        return Utf8(folder) + ": " + std::strerror(created.nSystemCode);
    }
    // Closed before the removal, since Windows normally refuses to delete a file that is still
    // open.
    std::fclose(pFile);
    std::filesystem::remove(probe, ec);
    return std::nullopt;
}

Outcome CPictureFolder::Start() {
    std::optional<std::filesystem::path> wanted = m_commandLine;
    if (!wanted) {
        if (const auto strStored = m_settings.Read(SETTINGS_GROUP, SETTINGS_NAME)) {
            wanted = FromUtf8(*strStored);
        }
    }
    if (!wanted) {
        m_store.SetFolder(m_default);
        return Outcome::Ok();
    }
    if (const std::optional<std::string> strWhy = WhyUnusable(*wanted)) {
        // The stored folder is not erased here, so the next start tries it again.
        m_store.SetFolder(m_default);
        return Outcome::Failed(*strWhy + "; the pictures go to " + Utf8(m_default) + " instead.");
    }
    m_store.SetFolder(*wanted);
    return Outcome::Ok();
}

Outcome CPictureFolder::Choose(const std::string& strFolder) {
    const std::filesystem::path folder = FromUtf8(strFolder);
    if (const std::optional<std::string> strWhy = WhyUnusable(folder)) {
        return Outcome::Failed(STR_FOLDER_UNUSABLE + *strWhy);
    }
    // The store switches before the write, so a failed write still leaves the new folder in use.
    m_store.SetFolder(folder);
    if (const Outcome remembered = m_settings.Write(SETTINGS_GROUP, SETTINGS_NAME, strFolder);
        !remembered) {
        return Outcome::Failed(STR_FOLDER_NOT_REMEMBERED + remembered.strLine,
                               remembered.nSystemCode);
    }
    return Outcome::Ok();
}

std::string CPictureFolder::Current() const {
    return Utf8(m_store.GetFolder());
}
