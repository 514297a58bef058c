#include "tools/camsim/ExifThumbnail.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "tools/camsim/JpegDecoder.h"
#include "tools/camsim/JpegEncoder.h"

namespace {

constexpr int THUMBNAIL_QUALITY = 75;

// Little-endian TIFF ("II"): the tags and their types as EXIF readers expect them.
constexpr std::uint16_t TIFF_MAGIC = 42;
constexpr std::uint16_t TAG_COMPRESSION = 0x0103;
constexpr std::uint16_t TAG_ORIENTATION = 0x0112;
constexpr std::uint16_t TAG_JPEG_OFFSET = 0x0201;  // JPEGInterchangeFormat
constexpr std::uint16_t TAG_JPEG_LENGTH = 0x0202;  // JPEGInterchangeFormatLength
constexpr std::uint16_t TAG_EXIF_IFD = 0x8769;
constexpr std::uint16_t TAG_EXIF_VERSION = 0x9000;
constexpr std::uint16_t TYPE_SHORT = 3;
constexpr std::uint16_t TYPE_LONG = 4;
constexpr std::uint16_t TYPE_UNDEFINED = 7;
constexpr std::uint16_t COMPRESSION_JPEG = 6;
constexpr std::uint16_t ORIENTATION_TOP_LEFT = 1;
constexpr std::uint32_t EXIF_VERSION_2_3 = 0x30333230;  // "0230" in file order

// Offsets inside the TIFF structure: the header, IFD0 with two entries, the Exif IFD with one,
// IFD1 with three, then the thumbnail. The Exif IFD is there because some readers (ImageMagick
// among them) only look past IFD0 once they have met its pointer, as in every camera's file.
constexpr std::uint32_t IFD_ENTRY_SIZE = 12;
constexpr std::uint32_t IFD0_OFFSET = 8;
constexpr std::uint32_t EXIF_IFD_OFFSET = IFD0_OFFSET + 2 + 2 * IFD_ENTRY_SIZE + 4;
constexpr std::uint32_t IFD1_OFFSET = EXIF_IFD_OFFSET + 2 + IFD_ENTRY_SIZE + 4;
constexpr std::uint32_t THUMBNAIL_OFFSET = IFD1_OFFSET + 2 + 3 * IFD_ENTRY_SIZE + 4;

void PutShort(std::vector<std::uint8_t>& out, std::uint16_t nValue) {
    out.push_back(static_cast<std::uint8_t>(nValue));
    out.push_back(static_cast<std::uint8_t>(nValue >> 8));
}

void PutLong(std::vector<std::uint8_t>& out, std::uint32_t nValue) {
    PutShort(out, static_cast<std::uint16_t>(nValue));
    PutShort(out, static_cast<std::uint16_t>(nValue >> 16));
}

// A SHORT value sits left-justified in the entry's four value bytes.
void PutShortEntry(std::vector<std::uint8_t>& out, std::uint16_t nTag, std::uint16_t nValue) {
    PutShort(out, nTag);
    PutShort(out, TYPE_SHORT);
    PutLong(out, 1);
    PutShort(out, nValue);
    PutShort(out, 0);
}

// One LONG, or four UNDEFINED bytes given as the LONG that holds them in file order.
void PutLongEntry(std::vector<std::uint8_t>& out, std::uint16_t nTag, std::uint32_t nValue,
                  std::uint16_t nType = TYPE_LONG) {
    PutShort(out, nTag);
    PutShort(out, nType);
    PutLong(out, nType == TYPE_LONG ? 1 : 4);
    PutLong(out, nValue);
}

// The source rows or columns [first, end) that thumbnail row or column n covers; at least one,
// so that a picture smaller than the box is stretched.
std::pair<std::int32_t, std::int32_t> Span(std::int32_t n, std::int32_t nFrom, std::int32_t nTo) {
    const auto nFirst = static_cast<std::int32_t>(std::int64_t{n} * nFrom / nTo);
    const auto nEnd = static_cast<std::int32_t>(std::int64_t{n + 1} * nFrom / nTo);
    return {nFirst, std::max(nEnd, nFirst + 1)};
}

// Writes the mean colour of the cell's pixels to pOut's three bytes.
void AverageCell(const DecodedPicture& picture, std::pair<std::int32_t, std::int32_t> columns,
                 std::pair<std::int32_t, std::int32_t> rows, std::uint8_t* pOut) {
    std::uint64_t nSums[3] = {0, 0, 0};
    for (std::int32_t y = rows.first; y < rows.second; ++y) {
        const std::uint8_t* pRow =
            picture.rgb.data() + static_cast<std::size_t>(y) * picture.nWidth * 3;
        for (std::int32_t x = columns.first; x < columns.second; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                nSums[c] += pRow[static_cast<std::size_t>(x) * 3 + c];
            }
        }
    }
    const auto nCount = static_cast<std::uint64_t>(rows.second - rows.first) *
                        static_cast<std::uint64_t>(columns.second - columns.first);
    for (std::size_t c = 0; c < 3; ++c) {
        pOut[c] = static_cast<std::uint8_t>(nSums[c] / nCount);
    }
}

// Averages the pixels of each cell, so that the thumbnail shows the picture, not a sample of it.
std::vector<std::uint8_t> Shrink(const DecodedPicture& picture, std::int32_t nWidth,
                                 std::int32_t nHeight) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(nWidth) * nHeight * 3);
    std::uint8_t* pOut = rgb.data();
    for (std::int32_t y = 0; y < nHeight; ++y) {
        for (std::int32_t x = 0; x < nWidth; ++x, pOut += 3) {
            AverageCell(picture, Span(x, picture.nWidth, nWidth), Span(y, picture.nHeight, nHeight),
                        pOut);
        }
    }
    return rgb;
}

std::vector<std::uint8_t> MakeThumbnail(const std::vector<std::uint8_t>& jpeg) {
    const DecodedPicture picture = CJpegDecoder::DecodeReduced(
        jpeg.data(), jpeg.size(), CExifThumbnail::MAX_WIDTH, CExifThumbnail::MAX_HEIGHT);
    // Fit in the box by the tighter side, in integers so that 320x240 gives exactly 40x30.
    std::int32_t nWidth = std::min(picture.nWidth, CExifThumbnail::MAX_WIDTH);
    std::int32_t nHeight =
        static_cast<std::int32_t>(std::int64_t{picture.nHeight} * nWidth / picture.nWidth);
    if (nHeight > CExifThumbnail::MAX_HEIGHT) {
        nHeight = CExifThumbnail::MAX_HEIGHT;
        nWidth =
            static_cast<std::int32_t>(std::int64_t{picture.nWidth} * nHeight / picture.nHeight);
    }
    nWidth = std::max(nWidth, 1);
    nHeight = std::max(nHeight, 1);
    const std::vector<std::uint8_t> rgb = Shrink(picture, nWidth, nHeight);
    return CJpegEncoder::Encode(rgb.data(), nWidth, nHeight, THUMBNAIL_QUALITY);
}

}  // namespace

std::vector<std::uint8_t> CExifThumbnail::MakeSegment(const std::vector<std::uint8_t>& thumbnail) {
    const std::size_t nSize = TIFF_START + THUMBNAIL_OFFSET + thumbnail.size();
    if (nSize > MAX_SEGMENT_SIZE) {
        throw std::runtime_error("a thumbnail of " + std::to_string(thumbnail.size()) +
                                 " bytes does not fit in an EXIF segment");
    }
    const std::size_t nLength = nSize - 2;  // the marker is not counted
    std::vector<std::uint8_t> segment{0xFF,
                                      0xE1,
                                      static_cast<std::uint8_t>(nLength >> 8),
                                      static_cast<std::uint8_t>(nLength),
                                      'E',
                                      'x',
                                      'i',
                                      'f',
                                      0,
                                      0,
                                      'I',
                                      'I'};
    PutShort(segment, TIFF_MAGIC);
    PutLong(segment, IFD0_OFFSET);
    PutShort(segment, 2);
    PutShortEntry(segment, TAG_ORIENTATION, ORIENTATION_TOP_LEFT);
    PutLongEntry(segment, TAG_EXIF_IFD, EXIF_IFD_OFFSET);
    PutLong(segment, IFD1_OFFSET);
    PutShort(segment, 1);
    PutLongEntry(segment, TAG_EXIF_VERSION, EXIF_VERSION_2_3, TYPE_UNDEFINED);
    PutLong(segment, 0);  // the Exif IFD is a branch, not part of the chain
    PutShort(segment, 3);
    PutShortEntry(segment, TAG_COMPRESSION, COMPRESSION_JPEG);
    PutLongEntry(segment, TAG_JPEG_OFFSET, THUMBNAIL_OFFSET);
    PutLongEntry(segment, TAG_JPEG_LENGTH, static_cast<std::uint32_t>(thumbnail.size()));
    PutLong(segment, 0);  // no IFD after IFD1
    segment.insert(segment.end(), thumbnail.begin(), thumbnail.end());
    return segment;
}

bool CExifThumbnail::AddTo(std::vector<std::uint8_t>& jpeg) {
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return false;
    }
    const std::vector<std::uint8_t> segment = MakeSegment(MakeThumbnail(jpeg));
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return true;
}
