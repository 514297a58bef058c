// What the preview does alike in both window hosts, as one typed suite over each host's picture:
// JPEG data shown or refused, and the picture stretched over the whole frame, upright as its EXIF
// orientation says, progressive or not.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestImages.h"

// The frame as drawn, row by row from the top, each pixel 0x00RRGGBB.
struct PreviewShot {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
                      static_cast<std::size_t>(x)];
    }
    bool operator==(const PreviewShot& other) const = default;
};

inline void PrintTo(const PreviewShot& shot, std::ostream* pOut) {
    *pOut << shot.nWidth << "x" << shot.nHeight << " shot";
}

// The quadrants pictures (tests/data/quadrants_*.jpg): red top left, green top right, blue
// bottom left, yellow bottom right.
inline constexpr std::uint32_t QUARTER_TOP_LEFT = 0xFF0000;
inline constexpr std::uint32_t QUARTER_TOP_RIGHT = 0x00FF00;
inline constexpr std::uint32_t QUARTER_BOTTOM_LEFT = 0x0000FF;
inline constexpr std::uint32_t QUARTER_BOTTOM_RIGHT = 0xFFFF00;

// JPEG's loss, per channel, well inside one colour.
inline constexpr int COLOUR_TOLERANCE = 48;

inline bool IsNearColour(std::uint32_t nActual, std::uint32_t nExpected,
                         int nTolerance = COLOUR_TOLERANCE) {
    for (const int nShift : {16, 8, 0}) {
        const int nA = static_cast<int>((nActual >> nShift) & 0xFF);
        const int nE = static_cast<int>((nExpected >> nShift) & 0xFF);
        if (std::abs(nA - nE) > nTolerance) {
            return false;
        }
    }
    return true;
}

inline std::string DescribeColour(std::uint32_t nColour) {
    return "RGB(" + std::to_string((nColour >> 16) & 0xFF) + ", " +
           std::to_string((nColour >> 8) & 0xFF) + ", " + std::to_string(nColour & 0xFF) + ")";
}

// Every pixel of a quadrants picture shown over the whole frame, outside a band around the
// middle lines, has its quarter's colour, the frame's outermost rows and columns included;
// returns the number of pixels that do not. A small picture stretched far smears its colours
// further into each quarter, hence the wider tolerance.
inline int CountWrongQuarterPixels(const PreviewShot& shot) {
    constexpr int STRETCHED_TOLERANCE = 70;
    const int nBandX = shot.nWidth / 8;
    const int nBandY = shot.nHeight / 8;
    const int nHalfX = shot.nWidth / 2;
    const int nHalfY = shot.nHeight / 2;
    int nWrong = 0;
    for (int y = 0; y < shot.nHeight; ++y) {
        for (int x = 0; x < shot.nWidth; ++x) {
            if (std::abs(x - nHalfX) < nBandX || std::abs(y - nHalfY) < nBandY) {
                continue;
            }
            const std::uint32_t nExpected =
                y < nHalfY ? (x < nHalfX ? QUARTER_TOP_LEFT : QUARTER_TOP_RIGHT)
                           : (x < nHalfX ? QUARTER_BOTTOM_LEFT : QUARTER_BOTTOM_RIGHT);
            nWrong += IsNearColour(shot.At(x, y), nExpected, STRETCHED_TOLERANCE) ? 0 : 1;
        }
    }
    return nWrong;
}

// A preview gives the host's way to show data and to see the frame, on the window thread:
//   // Shows the JPEG data as the window does: true when it became the picture, false when it
//   // was refused.
//   bool Show(const std::uint8_t* pData, std::int32_t nLength);
//   PreviewShot Shot();  // the whole frame as drawn now
template <typename Preview>
class PreviewContract : public testing::Test {
protected:
    bool Show(const Bytes& data) {
        return m_preview.Show(data.data(), static_cast<std::int32_t>(data.size()));
    }
    // The colours a quarter in from each corner: top left, top right, bottom left, bottom right.
    std::vector<std::uint32_t> Corners() {
        const PreviewShot shot = m_preview.Shot();
        const int nLeft = shot.nWidth / 8;
        const int nTop = shot.nHeight / 8;
        const int nRight = shot.nWidth - 1 - nLeft;
        const int nBottom = shot.nHeight - 1 - nTop;
        return {shot.At(nLeft, nTop), shot.At(nRight, nTop), shot.At(nLeft, nBottom),
                shot.At(nRight, nBottom)};
    }
    static const Bytes& Quadrants() {
        static const Bytes data = ReadTestImage("quadrants_64x48.jpg");
        return data;
    }

    Preview m_preview;
};

TYPED_TEST_SUITE_P(PreviewContract);

// The picture is stretched in each direction on its own, whatever its size and shape, and lies
// upright and unmirrored.
TYPED_TEST_P(PreviewContract, PicturesOfAnySizeAndShapeFillTheWholeFrameUpright) {
    for (const char* pszName : {"quadrants_64x48.jpg", "quadrants_320x32.jpg",
                                "quadrants_16x200.jpg", "quadrants_640x480.jpg"}) {
        SCOPED_TRACE(pszName);
        const Bytes data = ReadTestImage(pszName);
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(this->Show(data));
        EXPECT_EQ(CountWrongQuarterPixels(this->m_preview.Shot()), 0);
    }
}

// Data that is no whole picture is refused and leaves the frame as it was: empty before any
// picture, and the last picture after one.
TYPED_TEST_P(PreviewContract, DataThatDoesNotDecodeIsRefusedAndChangesNothing) {
    const Bytes& quadrants = this->Quadrants();
    ASSERT_FALSE(quadrants.empty());
    const Bytes random = MakeNoise(4096, 7);
    Bytes firstHalf = ReadTestImage("quadrants_640x480.jpg");  // cut inside the picture data
    firstHalf.resize(firstHalf.size() / 2);
    const Bytes markersOnly = {0xFF, 0xD8, 0xFF, 0xD9};
    struct Case {
        const char* pszName;
        const std::uint8_t* pData;
        std::int32_t nLength;
    };
    const std::int32_t nWhole = static_cast<std::int32_t>(quadrants.size());
    const Case cases[] = {
        {"random bytes", random.data(), static_cast<std::int32_t>(random.size())},
        {"first half of a picture", firstHalf.data(), static_cast<std::int32_t>(firstHalf.size())},
        {"markers only", markersOnly.data(), 4},
        {"length 0", quadrants.data(), 0},
        {"negative length", quadrants.data(), -1},
        {"picture without its last byte", quadrants.data(), nWhole - 1},
    };
    for (const bool bPictureFirst : {false, true}) {
        if (bPictureFirst) {
            ASSERT_TRUE(this->Show(quadrants));
        }
        const PreviewShot before = this->m_preview.Shot();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pszName);
            SCOPED_TRACE(bPictureFirst ? "after a picture" : "before any picture");
            EXPECT_FALSE(this->m_preview.Show(c.pData, c.nLength));
            EXPECT_EQ(this->m_preview.Shot(), before);
        }
    }
}

TYPED_TEST_P(PreviewContract, TurnsAndFlipsThePictureAsItsExifOrientationSays) {
    constexpr std::uint32_t R = QUARTER_TOP_LEFT;
    constexpr std::uint32_t G = QUARTER_TOP_RIGHT;
    constexpr std::uint32_t B = QUARTER_BOTTOM_LEFT;
    constexpr std::uint32_t Y = QUARTER_BOTTOM_RIGHT;
    struct Case {
        std::uint16_t nOrientation;
        bool bLittleEndian;
        std::vector<std::uint32_t> expected;  // top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {1, false, {R, G, B, Y}},  // upright
        {2, false, {G, R, Y, B}},  // mirrored left to right
        {3, false, {Y, B, G, R}},  // half a turn
        {4, false, {B, Y, R, G}},  // mirrored top to bottom
        {5, false, {R, B, G, Y}},  // mirrored along the main diagonal
        {6, false, {B, R, Y, G}},  // a quarter turn clockwise
        {7, false, {Y, G, B, R}},  // mirrored along the other diagonal
        {8, false, {G, Y, R, B}},  // a quarter turn anticlockwise
        {0, false, {R, G, B, Y}},  // values outside 1 to 8 mean nothing: upright
        {9, false, {R, G, B, Y}},
        // The same in a little-endian block.
        {6, true, {B, R, Y, G}},
        {7, true, {Y, G, B, R}},
    };
    const char* const names[] = {"top left", "top right", "bottom left", "bottom right"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nOrientation) + (c.bLittleEndian ? " II" : " MM"));
        ASSERT_TRUE(
            this->Show(WithExifOrientation(this->Quadrants(), c.nOrientation, c.bLittleEndian)));
        const std::vector<std::uint32_t> actual = this->Corners();
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_TRUE(IsNearColour(actual[i], c.expected[i]))
                << names[i] << ": " << DescribeColour(actual[i]) << ", expected "
                << DescribeColour(c.expected[i]);
        }
    }
}

// A block that is no TIFF structure, or whose numbers point outside it, is read as no
// orientation: the picture, upright.
TYPED_TEST_P(PreviewContract, DrawsUprightWhenTheOrientationCannotBeRead) {
    // Past FF D8, the segment's marker and length, "Exif" and two zeros: the TIFF header.
    constexpr std::size_t TIFF = 2 + 4 + 6;
    struct Case {
        const char* pszWhat;
        std::size_t nAt;
        std::uint8_t nByte;
    };
    const Case cases[] = {
        {"first IFD past the end", TIFF + 4, 0xFF},
        {"no TIFF byte order", TIFF, 'X'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Bytes data = WithExifOrientation(this->Quadrants(), 6);
        data[c.nAt] = c.nByte;
        ASSERT_TRUE(this->Show(data));
        const std::vector<std::uint32_t> actual = this->Corners();
        EXPECT_TRUE(IsNearColour(actual[0], QUARTER_TOP_LEFT)) << DescribeColour(actual[0]);
        EXPECT_TRUE(IsNearColour(actual[3], QUARTER_BOTTOM_RIGHT)) << DescribeColour(actual[3]);
    }
}

// A progressive image comes in several scans over the whole picture: shown, it must match the
// same picture coded in one scan.
TYPED_TEST_P(PreviewContract, DrawsAProgressiveImageAsItsBaselineTwin) {
    const Bytes baseline = ReadTestImage("plasma_320x240.jpg");
    const Bytes progressive = ReadTestImage("plasma_320x240_progressive.jpg");
    ASSERT_FALSE(baseline.empty());
    ASSERT_FALSE(progressive.empty());
    ASSERT_TRUE(this->Show(baseline));
    const PreviewShot expected = this->m_preview.Shot();
    ASSERT_TRUE(this->Show(progressive));
    const PreviewShot actual = this->m_preview.Shot();
    ASSERT_EQ(actual.nWidth, expected.nWidth);
    ASSERT_EQ(actual.nHeight, expected.nHeight);
    for (int y = 5; y < actual.nHeight; y += 23) {
        for (int x = 7; x < actual.nWidth; x += 29) {
            EXPECT_TRUE(IsNearColour(actual.At(x, y), expected.At(x, y)))
                << "at " << x << ", " << y << ": " << DescribeColour(actual.At(x, y))
                << ", expected " << DescribeColour(expected.At(x, y));
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P(PreviewContract, PicturesOfAnySizeAndShapeFillTheWholeFrameUpright,
                            DataThatDoesNotDecodeIsRefusedAndChangesNothing,
                            TurnsAndFlipsThePictureAsItsExifOrientationSays,
                            DrawsUprightWhenTheOrientationCannotBeRead,
                            DrawsAProgressiveImageAsItsBaselineTwin);
