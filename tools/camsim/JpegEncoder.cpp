#include "tools/camsim/JpegEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/camsim/JpegErrors.h"

namespace {

// Only plain C objects live in this frame, so the longjmp out of libjpeg skips no destructor.
// On success *ppOut holds a malloc'd buffer the caller frees.
bool Compress(const std::uint8_t* pRgb, std::int32_t nWidth, std::int32_t nHeight, int nQuality,
              unsigned char** ppOut, unsigned long* pSize, JumpingErrorManager* pErrors) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&pErrors->mgr);
    pErrors->mgr.error_exit = JumpOnError;
    if (setjmp(pErrors->jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, ppOut, pSize);
    info.image_width = static_cast<JDIMENSION>(nWidth);
    info.image_height = static_cast<JDIMENSION>(nHeight);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, nQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t nStride = static_cast<std::size_t>(nWidth) * 3;
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compression only reads the rows.
        JSAMPROW pRow = const_cast<JSAMPROW>(pRgb + info.next_scanline * nStride);
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> CJpegEncoder::Encode(const std::uint8_t* pRgb, std::int32_t nWidth,
                                               std::int32_t nHeight, int nQuality) {
    JumpingErrorManager errors{};
    unsigned char* pOut = nullptr;
    unsigned long nSize = 0;
    const bool bDone = Compress(pRgb, nWidth, nHeight, nQuality, &pOut, &nSize, &errors);
    // libjpeg may have allocated the buffer even when it failed part way.
    std::vector<std::uint8_t> jpeg;
    if (bDone) {
        jpeg.assign(pOut, pOut + nSize);
    }
    std::free(pOut);
    if (!bDone) {
        throw std::runtime_error(std::string("JPEG encoding failed: ") + errors.szMessage);
    }
    return jpeg;
}
