/*
 * Checks the pictures CTestPicture produces, both as JPEG data and as raw pixels. For the JPEG
 * tests, Decode allocates a buffer, DecompressInto fills it through libjpeg, and PixelAt and
 * IsNear then compare colours with a tolerance for lossy compression. A libjpeg error comes back
 * as an empty optional, so bad data fails one test instead of ending the test program. The last
 * test skips JPEG and compares the bytes from Draw exactly.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "tools/camsim/TestPicture.h"

namespace {

// Pixels are packed R, G, B, row after row from the top, with no padding between rows.
struct DecodedPicture {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::vector<std::uint8_t> rgb;
};

struct JumpingErrorManager {
    // Must stay the first member: libjpeg only knows this part, and JumpOnError casts its address
    // back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump makes setjmp in DecompressInto return
// 1, which leads to its cleanup branch.
void JumpOnError(j_common_ptr pInfo) {
    std::longjmp(reinterpret_cast<JumpingErrorManager*>(pInfo->err)->jump, 1);
}

// Plain C objects only in this frame, so the jump out of libjpeg skips no destructor.
bool DecompressInto(const std::uint8_t* pJpeg, std::size_t nSize, std::uint8_t* pRgb,
                    std::size_t nCapacity, std::int32_t* pWidth, std::int32_t* pHeight) {
    JumpingErrorManager errors;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.mgr);
    // Set after jpeg_std_error, which fills in the default handlers; the default error_exit ends
    // the process.
    errors.mgr.error_exit = JumpOnError;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, pJpeg, static_cast<unsigned long>(nSize));
    jpeg_read_header(&info, TRUE);
    // Belongs between reading the header, which picks a default output format, and starting
    // decompression, which uses it. The stride below relies on three bytes per pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t nStride = static_cast<std::size_t>(info.output_width) * 3;
    // The size comes from the JPEG itself, so it is checked before any row is written: 320x240
    // needs 960 * 240 = 230400 bytes.
    if (nStride * info.output_height > nCapacity) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the target row is worked out afresh on
        // each pass.
        JSAMPROW pRow = pRgb + info.output_scanline * nStride;
        jpeg_read_scanlines(&info, &pRow, 1);
    }
    *pWidth = static_cast<std::int32_t>(info.output_width);
    *pHeight = static_cast<std::int32_t>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<DecodedPicture> Decode(const std::vector<std::uint8_t>& jpeg) {
    DecodedPicture picture;
    picture.rgb.resize(2048 * 2048 * 3);  // the largest size these tests ask for
    if (!DecompressInto(jpeg.data(), jpeg.size(), picture.rgb.data(), picture.rgb.size(),
                        &picture.nWidth, &picture.nHeight)) {
        return std::nullopt;
    }
    // Trims the buffer to the decoded size; 17x31 leaves 1581 bytes.
    picture.rgb.resize(static_cast<std::size_t>(picture.nWidth) * picture.nHeight * 3);
    return picture;
}

// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t PixelAt(const DecodedPicture& picture, std::int32_t x, std::int32_t y) {
    // x and y must lie inside the picture. In a 320 wide picture, (100, 10) starts at byte (3200 +
    // 100) * 3 = 9900.
    const std::size_t nAt = (static_cast<std::size_t>(y) * picture.nWidth + x) * 3;
    return (std::uint32_t{picture.rgb[nAt]} << 16) | (std::uint32_t{picture.rgb[nAt + 1]} << 8) |
           picture.rgb[nAt + 2];
}

// Compares blue, green and red separately, each allowed to be off by 24: against 0xFF, 0xE7 still
// passes and 0xE6 does not.
bool IsNear(std::uint32_t nActual, std::uint32_t nExpected) {
    for (int nShift = 0; nShift <= 16; nShift += 8) {
        const int nDiff = static_cast<int>((nActual >> nShift) & 0xFF) -
                          static_cast<int>((nExpected >> nShift) & 0xFF);
        if (nDiff > 24 || nDiff < -24) {
            return false;
        }
    }
    return true;
}

TEST(TestPictureTest, IsOneWholeJpegThatDecodesToTheRequestedSize) {
    struct Size {
        std::int32_t nWidth;
        std::int32_t nHeight;
    };
    // 17x31 is not a whole number of 8x8 JPEG blocks, so the exact size must survive the padding
    // of the last blocks.
    for (const Size size : {Size{320, 240}, Size{16, 16}, Size{17, 31}, Size{1280, 720}}) {
        const std::vector<std::uint8_t> jpeg =
            CTestPicture(size.nWidth, size.nHeight).Encode(123456);
        // Stops here on a shorter result, since the indexes below would run outside it.
        ASSERT_GE(jpeg.size(), 4u);
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
        EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
        // The viewer ends a frame at the first FF D9, so no earlier one may exist.
        for (std::size_t i = 0; i + 2 < jpeg.size(); ++i) {
            ASSERT_FALSE(jpeg[i] == 0xFF && jpeg[i + 1] == 0xD9) << "FF D9 at " << i;
        }
        const auto picture = Decode(jpeg);
        ASSERT_TRUE(picture) << size.nWidth << "x" << size.nHeight;
        EXPECT_EQ(picture->nWidth, size.nWidth);
        EXPECT_EQ(picture->nHeight, size.nHeight);
    }
}

TEST(TestPictureTest, ShowsColourBarsAndTheNumber) {
    const auto one = Decode(CTestPicture(320, 240).Encode(1));
    const auto two = Decode(CTestPicture(320, 240).Encode(2));
    ASSERT_TRUE(one && two);
    // Bars are 40 pixels wide; the top rows are clear of the number box.
    EXPECT_TRUE(IsNear(PixelAt(*one, 20, 10), 0xFFFFFF));
    // x = 100 is the middle of the third bar, columns 80 to 119, away from edges where compression
    // blends colours.
    EXPECT_TRUE(IsNear(PixelAt(*one, 100, 10), 0x00FFFF));
    EXPECT_TRUE(IsNear(PixelAt(*one, 220, 10), 0xFF0000));
    EXPECT_TRUE(IsNear(PixelAt(*one, 300, 10), 0x000000));
    // Different numbers must differ where the digits are, and only there.
    std::int32_t nDifferentInMiddle = 0;
    for (std::int32_t y = 0; y < 240; ++y) {
        for (std::int32_t x = 0; x < 320; ++x) {
            // The tolerance keeps slight compression noise from counting as a difference.
            const bool bDifferent = !IsNear(PixelAt(*one, x, y), PixelAt(*two, x, y));
            const bool bMiddle = y >= 60 && y < 180;
            EXPECT_FALSE(bDifferent && !bMiddle) << x << "," << y;
            nDifferentInMiddle += bDifferent ? 1 : 0;
        }
    }
    EXPECT_GT(nDifferentInMiddle, 1000);
}

// A number far wider than the picture is clipped at its edges: its box, black with the white
// digits, fills the rows it covers and no more, and every other row keeps the bars, as with a
// number that fits.
TEST(TestPictureTest, NumberStaysInsideASmallPicture) {
    constexpr std::int32_t SIZE = 16;
    constexpr std::size_t ROW = SIZE * 3;
    const CTestPicture picture(SIZE, SIZE);
    const std::vector<std::uint8_t> wide = picture.Draw(9223372036854775807);
    const std::vector<std::uint8_t> fits = picture.Draw(7);
    ASSERT_EQ(wide.size(), SIZE * ROW);
    ASSERT_EQ(fits.size(), SIZE * ROW);
    const auto IsBlackOrWhite = [](const std::uint8_t* pPixel) {
        return (pPixel[0] == 0x00 || pPixel[0] == 0xFF) && pPixel[1] == pPixel[0] &&
               pPixel[2] == pPixel[0];
    };
    int nBoxRows = 0;
    int nBarRows = 0;
    for (std::size_t y = 0; y < SIZE; ++y) {
        bool bBox = true;
        for (std::size_t x = 0; x < SIZE; ++x) {
            bBox = bBox && IsBlackOrWhite(&wide[y * ROW + x * 3]);
        }
        const auto row = wide.begin() + static_cast<std::ptrdiff_t>(y * ROW);
        // Rows outside both numbers' boxes hold the same bars, so they match byte for byte.
        const bool bBars =
            std::equal(row, row + ROW, fits.begin() + static_cast<std::ptrdiff_t>(y * ROW));
        // Exactly one must hold: a row mixing digits with leftover bar colours satisfies neither.
        EXPECT_TRUE(bBox != bBars) << "row " << y << " is neither the box's nor the bars'";
        nBoxRows += bBox ? 1 : 0;
        nBarRows += bBars ? 1 : 0;
    }
    // The row check alone would also pass if all rows were bars or all were box, so both kinds
    // must occur.
    EXPECT_GT(nBoxRows, 0) << "the number was not drawn";
    EXPECT_GT(nBarRows, 0) << "the number's box covers the whole picture";
}

}  // namespace
