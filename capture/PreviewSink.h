// Shows each picture it is handed in the window's preview frame.
#pragma once

#include "capture/FramePreview.h"
#include "capture/IPictureSink.h"

class IPreviewSurface;

// A picture the surface refuses is no failure (see CFramePreview): the sinks after this one get
// it all the same. Front end's thread only.
class CPreviewSink : public IPictureSink {
public:
    // surface outlives the sink.
    explicit CPreviewSink(IPreviewSurface& surface) : m_surface(surface) {}

    SinkReply Take(CompletedPicture& picture) override;

private:
    IPreviewSurface& m_surface;
    CFramePreview m_preview;
};
