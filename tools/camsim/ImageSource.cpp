/*
 * Hands out the pictures camsim sends, one per Next() call, in one of two modes fixed when the
 * source is made. FromFolder loads the files into memory up front, so an unreadable one fails
 * there and not in Next(); Generated encodes a new picture on each call. Whether m_picture is set
 * decides which path Next() takes.
 */
#include "tools/camsim/ImageSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/camsim/ExifThumbnail.h"

namespace {

bool IsJpegName(const std::filesystem::path& path) {
    std::string strExtension = path.extension().string();
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char may hold.
    std::transform(strExtension.begin(), strExtension.end(), strExtension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return strExtension == ".jpg" || strExtension == ".jpeg";
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return data;
}

void AddThumbnail(std::vector<std::uint8_t>& jpeg, const std::filesystem::path& path) {
    try {
        // A false result is ignored: a file that does not start with FF D8 is sent unchanged.
        CExifThumbnail::AddTo(jpeg);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot make a thumbnail of " + path.string() + ": " +
                                 error.what());
    }
}

}  // namespace

CImageSource CImageSource::FromFolder(const std::filesystem::path& folder, bool bThumbnail) {
    std::error_code error;
    std::vector<std::filesystem::path> paths;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file() && IsJpegName(it->path())) {
            paths.push_back(it->path());
        }
    }
    // A failed open or increment also ends the loop, so only this check tells it from a finished
    // listing.
    if (error) {
        throw std::runtime_error("cannot read folder " + folder.string() + ": " + error.message());
    }
    // Next() indexes m_files and divides by its size, so a folder source must hold at least one
    // file.
    if (paths.empty()) {
        throw std::runtime_error("no *.jpg or *.jpeg file in " + folder.string());
    }
    // Directory order is unspecified. Names compare character by character, so img10.jpg comes
    // before img2.jpg.
    std::sort(paths.begin(), paths.end(), [](const auto& left, const auto& right) {
        return left.filename().string() < right.filename().string();
    });
    CImageSource source;
    for (const std::filesystem::path& path : paths) {
        source.m_files.push_back({ReadFile(path), path.filename().string()});
        if (bThumbnail) {
            AddThumbnail(source.m_files.back().data, path);
        }
    }
    return source;
}

CImageSource CImageSource::Generated(std::int32_t nWidth, std::int32_t nHeight, bool bThumbnail) {
    CImageSource source;
    source.m_picture.emplace(nWidth, nHeight);
    source.m_bThumbnail = bThumbnail;
    return source;
}

SourceImage CImageSource::Next() {
    if (m_picture) {
        SourceImage image{m_picture->Encode(m_nNextNumber++), "generated"};
        if (m_bThumbnail) {
            CExifThumbnail::AddTo(image.data);
        }
        return image;
    }
    // Copied, not moved, since the same file is sent again next round: three files give indexes 0,
    // 1, 2, 0.
    SourceImage image = m_files[m_nNextFile];
    m_nNextFile = (m_nNextFile + 1) % m_files.size();
    return image;
}
