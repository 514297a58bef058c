// Sharing the camera's pictures with other programs, as the window menu's "Share stream" and
// --serve ask for it.
#pragma once

#include <string>
#include <vector>

#include "base/Outcome.h"

// Abstract because the stream server is a layer beside the window's behaviour: main wires in the
// share that owns a server, and the window's tests a fake. Window thread only.
class IStreamShare {
public:
    virtual ~IStreamShare() = default;

    // Starts sharing at strListen, "[ADDR:]PORT" as the user writes it, and gives the addresses
    // a viewer opens, the stream's first and the snapshot's next (with the token when one is
    // asked for). A line for the user when it cannot: an address that is none, a port in use, a
    // token that cannot be kept. Sharing already, that share ends first.
    virtual OutcomeOf<std::vector<std::string>> Start(const std::string& strListen) = 0;
    // Ends sharing: the server goes, and every viewer with it. Nothing when not sharing.
    virtual void Stop() = 0;
    virtual bool IsSharing() const = 0;
};
