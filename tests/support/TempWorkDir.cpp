#include "support/TempWorkDir.h"

#include <iostream>

CTempWorkDir::CTempWorkDir(const std::string& strTag)
    : m_oldDir(std::filesystem::current_path()), m_dir(strTag) {
    std::filesystem::current_path(m_dir.Path());
}

// The directory is left before it goes: Windows cannot remove a working directory. A test that
// cannot go back leaves the next one in the wrong place, so that is said.
CTempWorkDir::~CTempWorkDir() {
    std::error_code ec;
    std::filesystem::current_path(m_oldDir, ec);
    if (ec) {
        std::cerr << "returning to " << m_oldDir << ": " << ec.message() << '\n';
    }
}
