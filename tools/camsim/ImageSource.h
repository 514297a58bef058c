// Where the images camsim sends come from: the JPEG files of a folder, or the test picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/camsim/TestPicture.h"

struct SourceImage {
    std::vector<std::uint8_t> data;  // the bytes to send, exactly as read or encoded
    std::string strLabel;            // the file name, or "generated"
};

// Gives images one after the other, forever. One thread at a time.
class CImageSource {
public:
    // Reads every *.jpg and *.jpeg file (any letter case) of folder now, in name order. Throws
    // std::runtime_error naming the folder or file when one cannot be read or there is none.
    // bThumbnail gives each file that starts with FF D8 an EXIF thumbnail (see CExifThumbnail)
    // now; a file that then cannot be decoded is an error naming it.
    static CImageSource FromFolder(const std::filesystem::path& folder, bool bThumbnail);

    // Generated pictures of the given size, numbered from 1, with an EXIF thumbnail if asked.
    static CImageSource Generated(std::int32_t nWidth, std::int32_t nHeight, bool bThumbnail);

    // The next image; a folder starts over after its last file.
    SourceImage Next();

private:
    CImageSource() = default;

    std::vector<SourceImage> m_files;
    std::size_t m_nNextFile = 0;
    std::optional<CTestPicture> m_picture;
    std::int64_t m_nNextNumber = 1;
    bool m_bThumbnail = false;
};
