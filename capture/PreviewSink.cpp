/*
 * The default reply is GoOn, so video continues whatever ShowFrame made of the picture.
 */
#include "capture/PreviewSink.h"

SinkReply CPreviewSink::Take(CompletedPicture& picture) {
    const std::vector<std::uint8_t>& bytes = *picture.pBytes;
    m_preview.ShowFrame(&m_surface, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return {};
}
