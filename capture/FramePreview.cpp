#include "capture/FramePreview.h"

#include "capture/IPreviewSurface.h"

bool CFramePreview::ShowFrame(IPreviewSurface* pWindow, const std::uint8_t* bytes,
                              std::int32_t length) {
    if (pWindow == nullptr || length <= 0) {
        return true;
    }
    // A refused picture ends here by design (see the header): the surface has left the last
    // picture on screen, and the frame goes on to be saved.
    [[maybe_unused]] const bool bShown = pWindow->ShowJpeg(bytes, length);
    return true;
}
