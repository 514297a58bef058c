// A fresh directory under the system's temporary folder, removed with everything in it on
// destruction. Its name ends in random digits, so tests that run at the same time, in one
// process or in several, never share one.
#pragma once

#include <filesystem>
#include <string>

class CTempDir {
public:
    // strTag goes into the name, so a directory left behind by a crash tells whose it was.
    // Throws std::filesystem::filesystem_error when no directory can be made.
    explicit CTempDir(const std::string& strTag = "test");
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
