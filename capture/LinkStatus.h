// Where the link stands, as the window shows it at a glance.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "capture/LinkMeter.h"

enum class ELinkState {
    Closed,        // the user has not opened a port, or closed it
    Connecting,    // the user's opening runs
    Open,          // bytes can flow
    Lost,          // the link went away; the next attempt to open it again waits for its time
    Reconnecting,  // an attempt to open the lost port again runs
};

struct LinkStatus {
    ELinkState state = ELinkState::Closed;
    std::string strPort;  // the port's entry as the port list shows it
    bool bVideo = false;
    // Open, but the camera let video's request and the one after it go unanswered, or a
    // Snapshot's request for the stall interval.
    bool bCameraSilent = false;
    LinkRates rates;
    // Open: what of the line settings the port's driver would not take, as one line for the
    // user; empty when it took them all.
    std::string strLineNote;
    // Images dropped since the port was opened because the line reported an error during them.
    std::uint32_t nDamagedImages = 0;
    // Lost: when the next attempt begins, by the wall clock the user reads.
    std::chrono::system_clock::time_point nextAttempt;
    // When the drain last found bytes, on the front end's clock; nothing before the first.
    std::optional<std::chrono::steady_clock::time_point> lastReceived;
    // The stream's viewers connected now; nothing while the camera is not shared.
    std::optional<int> nViewers;
    // How long the recording under way runs; nothing while none is.
    std::optional<std::chrono::steady_clock::duration> recording;
};
