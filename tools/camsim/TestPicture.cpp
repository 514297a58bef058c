/*
 * Paints a picture into an RGB buffer and compresses it. Draw lays down the bars first and the
 * number second, because later rectangles overwrite earlier ones. Both go through FillRect, the
 * one place that writes pixels and clips them to the picture. Encode passes the finished buffer to
 * the JPEG encoder with the same width and height that sized it.
 */
#include "tools/camsim/TestPicture.h"

#include <algorithm>
#include <array>
#include <string>

#include "tools/camsim/JpegEncoder.h"

namespace {

// The classic eight bars, so that a wrong colour order or a swapped channel is seen at once.
constexpr std::array<std::uint32_t, 8> BAR_COLOURS{0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                                   0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

constexpr std::int32_t GLYPH_WIDTH = 5;
constexpr std::int32_t GLYPH_HEIGHT = 7;
// One blank column separates neighbouring digits.
constexpr std::int32_t GLYPH_ADVANCE = GLYPH_WIDTH + 1;

// 5x7 digits, one row per byte, the leftmost pixel in bit 4.
constexpr std::array<std::array<std::uint8_t, GLYPH_HEIGHT>, 10> DIGIT_GLYPHS{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};

constexpr int JPEG_QUALITY = 85;

}  // namespace

CTestPicture::CTestPicture(std::int32_t nWidth, std::int32_t nHeight)
    : m_nWidth(nWidth), m_nHeight(nHeight) {}

std::vector<std::uint8_t> CTestPicture::Encode(std::int64_t nNumber) const {
    const std::vector<std::uint8_t> rgb = Draw(nNumber);
    return CJpegEncoder::Encode(rgb.data(), m_nWidth, m_nHeight, JPEG_QUALITY);
}

std::vector<std::uint8_t> CTestPicture::Draw(std::int64_t nNumber) const {
    // The cast comes first so that the whole product is computed in size_t.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(m_nWidth) * m_nHeight * 3);
    DrawBars(rgb);
    DrawNumber(rgb, nNumber);
    return rgb;
}

void CTestPicture::DrawBars(std::vector<std::uint8_t>& rgb) const {
    const auto nBars = static_cast<std::int32_t>(BAR_COLOURS.size());
    for (std::int32_t i = 0; i < nBars; ++i) {
        // Each bar ends where the next begins, so rounding leaves no gap and the last one reaches
        // the right edge. A width of 100 gives edges at 0, 12, 25, 37, 50, 62, 75, 87 and 100.
        const std::int32_t nLeft = m_nWidth * i / nBars;
        const std::int32_t nRight = m_nWidth * (i + 1) / nBars;
        FillRect(rgb, nLeft, 0, nRight - nLeft, m_nHeight, BAR_COLOURS[i]);
    }
}

void CTestPicture::DrawNumber(std::vector<std::uint8_t>& rgb, std::int64_t nNumber) const {
    // A negative number is drawn as 0, which also keeps a minus sign from being used as an index
    // into the digit glyphs.
    const std::string strDigits = std::to_string(nNumber < 0 ? 0 : nNumber);
    const auto nDigits = static_cast<std::int32_t>(strDigits.size());
    // As large as fits in 90% of the width and half the height, on a black box that keeps the
    // digits readable over every bar.
    const std::int32_t nScale =
        std::max(1, std::min(m_nWidth * 9 / 10 / (nDigits * GLYPH_ADVANCE + 1),
                             m_nHeight / 2 / (GLYPH_HEIGHT + 2)));
    // The extra units are a margin one scaled pixel wide around the digits. For 123 on 640x480 the
    // width allows 576 / 19 = 30 and the height 240 / 9 = 26, so the scale is 26 and the box is
    // 494x234 at (73, 123).
    const std::int32_t nBoxWidth = (nDigits * GLYPH_ADVANCE + 1) * nScale;
    const std::int32_t nBoxHeight = (GLYPH_HEIGHT + 2) * nScale;
    const std::int32_t nBoxLeft = (m_nWidth - nBoxWidth) / 2;
    const std::int32_t nBoxTop = (m_nHeight - nBoxHeight) / 2;
    FillRect(rgb, nBoxLeft, nBoxTop, nBoxWidth, nBoxHeight, 0x000000);
    for (std::int32_t d = 0; d < nDigits; ++d) {
        const auto& glyph = DIGIT_GLYPHS[static_cast<std::size_t>(strDigits[d] - '0')];
        const std::int32_t nGlyphLeft = nBoxLeft + (d * GLYPH_ADVANCE + 1) * nScale;
        for (std::int32_t y = 0; y < GLYPH_HEIGHT; ++y) {
            for (std::int32_t x = 0; x < GLYPH_WIDTH; ++x) {
                // Column 0 tests bit 4 and column 4 tests bit 0, so glyphs are not mirrored.
                if ((glyph[y] >> (GLYPH_WIDTH - 1 - x)) & 1) {
                    FillRect(rgb, nGlyphLeft + x * nScale, nBoxTop + (y + 1) * nScale, nScale,
                             nScale, 0xFFFFFF);
                }
            }
        }
    }
}

void CTestPicture::FillRect(std::vector<std::uint8_t>& rgb, std::int32_t nLeft, std::int32_t nTop,
                            std::int32_t nWidth, std::int32_t nHeight,
                            std::uint32_t nColour) const {
    // Clipped, so that a number too wide for a small picture loses its edges, not memory.
    const std::int32_t nX0 = std::max(0, nLeft);
    const std::int32_t nY0 = std::max(0, nTop);
    const std::int32_t nX1 = std::min(m_nWidth, nLeft + nWidth);
    const std::int32_t nY1 = std::min(m_nHeight, nTop + nHeight);
    // A rectangle wholly outside the picture leaves an empty range here, and nothing is written.
    for (std::int32_t y = nY0; y < nY1; ++y) {
        for (std::int32_t x = nX0; x < nX1; ++x) {
            const std::size_t nAt = (static_cast<std::size_t>(y) * m_nWidth + x) * 3;
            // Bytes go out red, green, blue; each cast keeps only the low eight bits of the
            // shifted colour.
            rgb[nAt] = static_cast<std::uint8_t>(nColour >> 16);
            rgb[nAt + 1] = static_cast<std::uint8_t>(nColour >> 8);
            rgb[nAt + 2] = static_cast<std::uint8_t>(nColour);
        }
    }
}
