/*
 * Checks the EXIF segment that CExifThumbnail puts into a JPEG, by parsing it independently of the
 * code that wrote it. ReadSegment walks from the APP1 marker through the TIFF header and the chain
 * of IFDs to the embedded thumbnail, and splits the file into that thumbnail and the bytes after
 * the segment. The tests then decode the thumbnail, compare its size and colours with the source
 * picture, and confirm that the picture's own bytes are unchanged. Refused input, the size limit
 * and pictures read from a folder are covered as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/TempDir.h"
#include "support/TestFrames.h"
#include "tools/camsim/ExifThumbnail.h"
#include "tools/camsim/ImageSource.h"
#include "tools/camsim/JpegDecoder.h"
#include "tools/camsim/TestPicture.h"

namespace {

// Low byte first: 0x34 0x12 gives 0x1234. at() throws on an offset beyond the data, so a bad
// offset fails the test instead of reading stray memory.
std::uint32_t Le16(const Bytes& bytes, std::size_t nAt) {
    return bytes.at(nAt) | (std::uint32_t{bytes.at(nAt + 1)} << 8);
}

std::uint32_t Le32(const Bytes& bytes, std::size_t nAt) {
    return Le16(bytes, nAt) | (Le16(bytes, nAt + 2) << 16);
}

// The value of tag in the IFD at nIfd of tiff, or nothing when the IFD lacks it.
std::optional<std::uint32_t> TagValue(const Bytes& tiff, std::uint32_t nIfd, std::uint16_t nTag) {
    const std::uint32_t nEntries = Le16(tiff, nIfd);
    for (std::uint32_t i = 0; i < nEntries; ++i) {
        // An IFD is a two-byte count followed by 12-byte entries: tag (2), type (2), count (4),
        // value (4). With the IFD at 8, entry 1 starts at 8 + 2 + 12 = 22.
        const std::size_t nEntry = nIfd + 2 + 12 * i;
        if (Le16(tiff, nEntry) == nTag) {
            // Type 3 is SHORT, which fills only the first two bytes of the value field. Other
            // types are read as four bytes, which suits the LONG offsets and sizes looked up here.
            const bool bShort = Le16(tiff, nEntry + 2) == 3;
            return bShort ? Le16(tiff, nEntry + 8) : Le32(tiff, nEntry + 8);
        }
    }
    return std::nullopt;
}

// The link to the next IFD follows the last entry: with two entries at 8 it is at 8 + 2 + 24 = 34.
// Zero ends the chain.
std::uint32_t NextIfd(const Bytes& tiff, std::uint32_t nIfd) {
    return Le32(tiff, nIfd + 2 + 12 * Le16(tiff, nIfd));
}

struct FoundThumbnail {
    Bytes rest;       // the picture after its APP1 segment
    Bytes thumbnail;  // the bytes IFD1 points to
};

// Reads the segment the way an EXIF reader does; fails the test on a wrong structure.
void ReadSegment(const Bytes& jpeg, FoundThumbnail* pFound) {
    // 20 bytes cover the markers, the length, the Exif identifier and the 8-byte TIFF header read
    // below. A failed ASSERT only leaves this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_GE(jpeg.size(), 20u);
    ASSERT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE1}));
    // JPEG lengths are high byte first, unlike the TIFF data inside: 0x01 0x2C is 300, which puts
    // the end of the segment at 304.
    const std::size_t nLength = (std::size_t{jpeg[4]} << 8) | jpeg[5];
    ASSERT_LT(nLength + 2, 65535u);
    const std::size_t nEnd = 4 + nLength;  // the length counts itself, not the marker
    ASSERT_LE(nEnd, jpeg.size());
    ASSERT_EQ(Bytes(jpeg.begin() + 6, jpeg.begin() + 12), (Bytes{'E', 'x', 'i', 'f', 0, 0}));
    // TIFF offsets count from the byte after the Exif identifier, so in this copy they serve
    // directly as indexes.
    const Bytes tiff(jpeg.begin() + 12, jpeg.begin() + static_cast<std::ptrdiff_t>(nEnd));
    ASSERT_EQ(Bytes(tiff.begin(), tiff.begin() + 4), (Bytes{'I', 'I', 42, 0}));
    // Offset 4 of the header points to IFD0; the IFD linked from it is IFD1, which describes the
    // thumbnail.
    const std::uint32_t nIfd1 = NextIfd(tiff, Le32(tiff, 4));
    ASSERT_NE(nIfd1, 0u) << "no IFD1";
    EXPECT_EQ(TagValue(tiff, nIfd1, 0x0103), 6u) << "thumbnail compression is not JPEG";
    const auto nOffset = TagValue(tiff, nIfd1, 0x0201);
    const auto nSize = TagValue(tiff, nIfd1, 0x0202);
    ASSERT_TRUE(nOffset && nSize);
    ASSERT_LE(*nOffset + *nSize, tiff.size());
    pFound->thumbnail.assign(tiff.begin() + *nOffset, tiff.begin() + *nOffset + *nSize);
    pFound->rest.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(nEnd), jpeg.end());
}

bool IsNear(const DecodedPicture& picture, std::int32_t x, std::int32_t y, std::uint32_t nRgb) {
    // Pixels lie row by row, three bytes each in the order red, green, blue.
    const std::size_t nAt = (static_cast<std::size_t>(y) * picture.nWidth + x) * 3;
    for (int c = 0; c < 3; ++c) {
        const int nExpected = static_cast<int>((nRgb >> (16 - 8 * c)) & 0xFF);
        // JPEG compression and scaling shift the colours, so each channel may be off by up to 40.
        if (std::abs(picture.rgb[nAt + c] - nExpected) > 40) {
            return false;
        }
    }
    return true;
}

TEST(ExifThumbnailTest, SegmentHoldsASmallJpegOfThePictureWhichStillDecodesWhole) {
    struct Case {
        std::int32_t nWidth, nHeight, nThumbWidth, nThumbHeight;
    };
    // The expected sizes fit a 40x30 box with the proportions kept and fractions dropped: 1280x720
    // gives 40 by 22.5, so 22. A 16x16 picture is not enlarged, and 4096x16 would come to a height
    // of 0.16 but keeps one row.
    const Case cases[] = {
        {320, 240, 40, 30}, {640, 480, 40, 30}, {1280, 720, 40, 22},
        {240, 320, 22, 30}, {16, 16, 16, 16},   {4096, 16, 40, 1},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight);
        // The untouched copy is kept because AddTo changes its argument in place.
        const Bytes picture = CTestPicture(c.nWidth, c.nHeight).Encode(7);
        Bytes jpeg = picture;
        ASSERT_TRUE(CExifThumbnail::AddTo(jpeg));
        FoundThumbnail found;
        ASSERT_NO_FATAL_FAILURE(ReadSegment(jpeg, &found));
        // The picture's own bytes follow the segment unchanged.
        EXPECT_EQ(found.rest, Bytes(picture.begin() + 2, picture.end()));
        ASSERT_GE(found.thumbnail.size(), 4u);
        EXPECT_EQ(found.thumbnail[0], 0xFF);
        EXPECT_EQ(found.thumbnail[1], 0xD8);
        EXPECT_EQ(found.thumbnail[found.thumbnail.size() - 2], 0xFF);
        EXPECT_EQ(found.thumbnail.back(), 0xD9);
        const DecodedPicture thumbnail =
            CJpegDecoder::Decode(found.thumbnail.data(), found.thumbnail.size());
        EXPECT_EQ(thumbnail.nWidth, c.nThumbWidth);
        EXPECT_EQ(thumbnail.nHeight, c.nThumbHeight);
        const DecodedPicture whole = CJpegDecoder::Decode(jpeg.data(), jpeg.size());
        EXPECT_EQ(whole.nWidth, c.nWidth);
        EXPECT_EQ(whole.nHeight, c.nHeight);
    }
}

TEST(ExifThumbnailTest, ThumbnailShowsThePicture) {
    Bytes jpeg = CTestPicture(320, 240).Encode(1);
    ASSERT_TRUE(CExifThumbnail::AddTo(jpeg));
    FoundThumbnail found;
    ASSERT_NO_FATAL_FAILURE(ReadSegment(jpeg, &found));
    const DecodedPicture thumbnail =
        CJpegDecoder::Decode(found.thumbnail.data(), found.thumbnail.size());
    ASSERT_EQ(thumbnail.nWidth, 40);
    // The bars are five thumbnail pixels wide: white first, red sixth, black last.
    EXPECT_TRUE(IsNear(thumbnail, 2, 2, 0xFFFFFF));
    // Eight bars of five pixels fill the width of 40, so the sixth covers x = 25 to 29. Sampling
    // its middle, 27, stays clear of the blurred edges.
    EXPECT_TRUE(IsNear(thumbnail, 27, 2, 0xFF0000));
    EXPECT_TRUE(IsNear(thumbnail, 37, 2, 0x000000));
}

TEST(ExifThumbnailTest, BytesThatAreNoJpegAreRefusedOrLeftAlone) {
    Bytes notJpeg{0x00, 0xD8, 0xFF, 0xD9};
    EXPECT_FALSE(CExifThumbnail::AddTo(notJpeg));
    EXPECT_EQ(notJpeg, (Bytes{0x00, 0xD8, 0xFF, 0xD9}));
    Bytes undecodable = MakeFrame(100, 1);
    EXPECT_THROW(CExifThumbnail::AddTo(undecodable), std::runtime_error);
    // The segment for an empty thumbnail is pure overhead, so the difference is the largest
    // thumbnail that fits. One byte more has to throw.
    const std::size_t nLargest =
        CExifThumbnail::MAX_SEGMENT_SIZE - CExifThumbnail::MakeSegment({}).size();
    EXPECT_EQ(CExifThumbnail::MakeSegment(Bytes(nLargest, 0)).size(),
              CExifThumbnail::MAX_SEGMENT_SIZE);
    EXPECT_THROW(CExifThumbnail::MakeSegment(Bytes(nLargest + 1, 0)), std::runtime_error);
}

TEST(ExifThumbnailTest, FolderPicturesGetItOnlyWhenTheyStartAsAJpeg) {
    CTempDir dir("camsim-thumb");
    const Bytes picture = CTestPicture(64, 48).Encode(3);
    const Bytes other{0x00, 0x01, 0xFF, 0xD9};
    ASSERT_TRUE(WriteFileBytes(dir.Path() / "a.jpg", picture));
    ASSERT_TRUE(WriteFileBytes(dir.Path() / "b.jpg", other));
    CImageSource source = CImageSource::FromFolder(dir.Path(), true);
    const Bytes first = source.Next().data;
    FoundThumbnail found;
    ASSERT_NO_FATAL_FAILURE(ReadSegment(first, &found));
    EXPECT_EQ(found.rest, Bytes(picture.begin() + 2, picture.end()));
    // The second file does not start with FF D8, so it must come through byte for byte. With two
    // files in the folder, the third call is back at a.jpg.
    EXPECT_EQ(source.Next().data, other);
    EXPECT_EQ(source.Next().data, first);  // made once, sent again unchanged
}

}  // namespace
