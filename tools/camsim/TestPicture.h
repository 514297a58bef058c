// The generated picture: colour bars with the frame number drawn over them, as a JPEG.
#pragma once

#include <cstdint>
#include <vector>

// Draws and encodes with libjpeg; each call stands alone. One thread at a time per object.
class CTestPicture {
public:
    // nWidth and nHeight as CCamsimOptions accepts them (16 to 4096).
    CTestPicture(std::int32_t nWidth, std::int32_t nHeight);

    // A baseline JPEG (FF D8 ... FF D9) showing nNumber in large digits. Throws
    // std::runtime_error with libjpeg's message if encoding fails.
    std::vector<std::uint8_t> Encode(std::int64_t nNumber) const;

    // The RGB pixels, three bytes each, row after row.
    std::vector<std::uint8_t> Draw(std::int64_t nNumber) const;

private:
    void DrawBars(std::vector<std::uint8_t>& rgb) const;
    void DrawNumber(std::vector<std::uint8_t>& rgb, std::int64_t nNumber) const;
    void FillRect(std::vector<std::uint8_t>& rgb, std::int32_t nLeft, std::int32_t nTop,
                  std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nColour) const;

    std::int32_t m_nWidth;
    std::int32_t m_nHeight;
};
