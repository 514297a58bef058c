// A fresh working directory for one test: created and entered on construction, left and
// removed on destruction, so saved images never mix between tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

class CTempWorkDir {
public:
    explicit CTempWorkDir(const std::string& strName)
        : m_oldDir(std::filesystem::current_path()),
          m_dir(std::filesystem::temp_directory_path() /
                ("moravik_" + strName + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
    }
    ~CTempWorkDir() {
        std::filesystem::current_path(m_oldDir);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    CTempWorkDir(const CTempWorkDir&) = delete;
    CTempWorkDir& operator=(const CTempWorkDir&) = delete;

    const std::filesystem::path& Path() const { return m_dir; }

    // Makes the working directory vanish under the process, so creating a file in it fails
    // even for root. Enter Path() again to recover.
    void EnterRemovedDirectory() const {
        const std::filesystem::path gone = m_dir / "gone";
        std::filesystem::create_directory(gone);
        std::filesystem::current_path(gone);
        std::filesystem::remove(gone);
    }

private:
    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
};
