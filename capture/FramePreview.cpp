#include "capture/FramePreview.h"

#include "capture/IPreviewSurface.h"

bool CFramePreview::ShowFrame(IPreviewSurface* pWindow, const std::uint8_t* bytes,
                              std::int32_t length) {
    if (pWindow != nullptr && length > 0) {
        pWindow->ShowJpeg(bytes, length);
    }
    return true;
}
