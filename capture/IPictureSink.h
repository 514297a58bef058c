// What takes a completed picture from the controller: the preview, the store, the recorder, a
// front end that reports, the stream server.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Outcome.h"
#include "capture/LinkStatus.h"

class ICaptureThread;

// One picture as the camera sent it, byte for byte, shared and never changed: a sink that works
// on another thread keeps its reference and lets the drain go on at once.
struct CompletedPicture {
    std::shared_ptr<const std::vector<std::uint8_t>> pBytes;
    std::chrono::steady_clock::time_point arrival;  // on the front end's clock
    std::chrono::system_clock::time_point wallClock;
    bool bVideo = false;  // asked for by video mode
    // Images the line cut off, and links that came back, since the picture before.
    std::uint32_t nCutImages = 0;
    std::uint32_t nReconnects = 0;

    struct Saved {
        std::int32_t nNumber = -1;
        std::string strPath;  // UTF-8
    };
    // Set by the store when it saved the picture; the sinks after it read where.
    std::optional<Saved> saved;
};

// What a sink asks of the controller; acted on once every sink has had the picture, never
// inside a sink's call.
enum class EVideoAsk {
    GoOn,
    Stop,  // video ends after this picture (a count reached)
    Hold,  // the picture could not be kept: the sinks after this one do not get it, the drain
           // ends, and video asks for nothing more until the user resumes it
};

struct SinkReply {
    Outcome outcome;  // a failure the user is told of
    EVideoAsk video = EVideoAsk::GoOn;
};

// Abstract because the pipeline hands pictures to whatever main wires, in the order it wires
// them. Front end's thread only.
class IPictureSink {
public:
    virtual ~IPictureSink() = default;

    virtual SinkReply Take(CompletedPicture& picture) = 0;
    // The thread the pipeline runs on (nullptr: none), for a sink's own clock and timer.
    virtual void SetThread(ICaptureThread* /*pThread*/) {}
    // Video turned on or off; a sink that keeps something for video's run may end it here.
    virtual Outcome OnVideo(bool /*bOn*/) { return Outcome::Ok(); }
    // The user closed the port.
    virtual Outcome OnClosed() { return Outcome::Ok(); }
    // The Record timer's tick (ICaptureThread::StartTimer) a sink started for itself.
    virtual Outcome OnTick() { return Outcome::Ok(); }
    // Adds what the sink knows to the link's status as the title shows it, and sees what the
    // sinks before it added; called each time a front end reads the status.
    virtual void Describe(LinkStatus& /*status*/) {}
};
