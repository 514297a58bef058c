// moravik-capture's --folder -: every picture on standard output, back to back.
#pragma once

#include <cstdio>

#include "capture/IPictureSink.h"

// Writes each picture as the camera sent it and flushes it, so a reader (ffmpeg -f mjpeg -i -,
// a restreamer's exec source) has it at once. A reader that went away, or a full disk behind a
// redirection, holds video and ends the run with the cause. The loop's thread only.
class CPicturePipe : public IPictureSink {
public:
    explicit CPicturePipe(std::FILE* pOut) : m_pOut(pOut) {}

    SinkReply Take(CompletedPicture& picture) override;

private:
    std::FILE* m_pOut;
};
