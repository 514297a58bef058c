#include "capture/FramePreview.h"

#include "capture/IPreviewSurface.h"

void CFramePreview::ShowFrame(IPreviewSurface* pSurface, const std::uint8_t* bytes,
                              std::int32_t length) {
    if (pSurface == nullptr || length <= 0) {
        return;
    }
    // A refused picture ends here by design (see the header): the surface has left the last
    // picture on screen, and the frame goes on to be saved.
    [[maybe_unused]] const bool bShown = pSurface->ShowJpeg(bytes, length);
}
