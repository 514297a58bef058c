// Paths as the program's texts carry them: UTF-8 on every platform.
#pragma once

#include <filesystem>
#include <string>

// The error boxes and the program's lines expect UTF-8; a folder name outside the system's code
// page would not survive path::string().
inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string strPath = path.u8string();
    return std::string(strPath.begin(), strPath.end());
}

inline std::filesystem::path Utf8Path(const std::string& strName) {
    return std::filesystem::path(std::u8string(strName.begin(), strName.end()));
}
