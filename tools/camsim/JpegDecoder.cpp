/*
 * Turns a JPEG in memory into RGB rows, whole or reduced while decoding. Both public methods go
 * through DecodeAtLeast, which owns the picture and the error state, and on to Decompress, which
 * makes the libjpeg calls. A fatal libjpeg error jumps back into Decompress, comes out as false
 * and becomes an exception only in DecodeAtLeast.
 */
#include "tools/camsim/JpegDecoder.h"

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "tools/camsim/JpegErrors.h"

namespace {

// Picks the largest reduction whose output is still at least nMinWidth x nMinHeight.
void ChooseScale(jpeg_decompress_struct* pInfo, std::int32_t nMinWidth, std::int32_t nMinHeight) {
    // For a 1600x1200 picture and a minimum of 300x200, 1/8 gives 200x150, which is too small, and
    // 1/4 gives 400x300, which is taken.
    for (unsigned int nDenominator = 8; nDenominator > 1; nDenominator /= 2) {
        pInfo->scale_num = 1;
        pInfo->scale_denom = nDenominator;
        jpeg_calc_output_dimensions(pInfo);
        if (static_cast<std::int64_t>(pInfo->output_width) >= nMinWidth &&
            static_cast<std::int64_t>(pInfo->output_height) >= nMinHeight) {
            return;
        }
    }
    // Even half size is too small, so the picture stays whole, also when it is itself below the
    // minimum.
    pInfo->scale_num = 1;
    pInfo->scale_denom = 1;
}

// Only plain C objects live in this frame, so the longjmp out of libjpeg skips no destructor;
// the picture lives in the caller's frame and is only resized between libjpeg's calls.
bool Decompress(const std::uint8_t* pJpeg, std::size_t nSize, std::int32_t nMinWidth,
                std::int32_t nMinHeight, DecodedPicture* pPicture, JumpingErrorManager* pErrors) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&pErrors->mgr);
    pErrors->mgr.error_exit = JumpOnError;
    // Must come before the decoding calls below: a fatal error in one of them returns here a
    // second time, with a nonzero value.
    if (setjmp(pErrors->jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, pJpeg, static_cast<unsigned long>(nSize));
    jpeg_read_header(&info, TRUE);
    // Set after jpeg_read_header, which puts in its own default; nStride counts on three bytes a
    // pixel.
    info.out_color_space = JCS_RGB;
    ChooseScale(&info, nMinWidth, nMinHeight);
    jpeg_start_decompress(&info);
    const std::size_t nStride = static_cast<std::size_t>(info.output_width) * 3;
    pPicture->nWidth = static_cast<std::int32_t>(info.output_width);
    pPicture->nHeight = static_cast<std::int32_t>(info.output_height);
    pPicture->rgb.resize(nStride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW pRow = pPicture->rgb.data() + info.output_scanline * nStride;
        jpeg_read_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

DecodedPicture DecodeAtLeast(const std::uint8_t* pJpeg, std::size_t nSize, std::int32_t nMinWidth,
                             std::int32_t nMinHeight) {
    JumpingErrorManager errors{};
    DecodedPicture picture;
    if (!Decompress(pJpeg, nSize, nMinWidth, nMinHeight, &picture, &errors)) {
        throw std::runtime_error(std::string("JPEG decoding failed: ") + errors.szMessage);
    }
    return picture;
}

}  // namespace

DecodedPicture CJpegDecoder::Decode(const std::uint8_t* pJpeg, std::size_t nSize) {
    // JPEG stores its sizes in 16 bits, so no reduction reaches this minimum and ChooseScale falls
    // through to full size.
    constexpr std::int32_t nWhole = std::numeric_limits<std::int32_t>::max();
    return DecodeAtLeast(pJpeg, nSize, nWhole, nWhole);
}

DecodedPicture CJpegDecoder::DecodeReduced(const std::uint8_t* pJpeg, std::size_t nSize,
                                           std::int32_t nMinWidth, std::int32_t nMinHeight) {
    return DecodeAtLeast(pJpeg, nSize, nMinWidth, nMinHeight);
}
