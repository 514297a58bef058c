// A fresh working directory for one test: a CTempDir entered on construction, left and removed
// on destruction, so saved images never mix between tests.
#pragma once

#include <filesystem>
#include <string>

#include "support/TempDir.h"

class CTempWorkDir {
public:
    explicit CTempWorkDir(const std::string& strTag);
    ~CTempWorkDir();
    CTempWorkDir(const CTempWorkDir&) = delete;
    CTempWorkDir& operator=(const CTempWorkDir&) = delete;

    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    std::filesystem::path m_oldDir;
    CTempDir m_dir;
};
