// Who may watch the stream, and where it listens: the server's options from the address the
// user gave, with the token kept in the user's settings when one is needed.
#pragma once

#include <string>

#include "base/Outcome.h"
#include "share/ListenAddress.h"
#include "share/StreamOptions.h"

class ISettings;

// The front end's thread only; settings outlives it.
class CStreamAccess {
public:
    explicit CStreamAccess(ISettings& settings) : m_settings(settings) {}

    // The token, made once and kept with the settings, so the addresses a user gave to other
    // programs keep working; bNew makes it anew. A line for the user when it cannot be kept.
    OutcomeOf<std::string> Token(bool bNew);
    // The options for listening at where. Beyond loopback the token is asked for, and with
    // bNewToken it is made anew on loopback too (but not asked for there).
    OutcomeOf<StreamOptions> OptionsFor(const ListenAddress& where, bool bNewToken = false);

    static constexpr const char* SETTINGS_GROUP = "Share";
    static constexpr const char* TOKEN_NAME = "Token";

private:
    ISettings& m_settings;
};

// "localhost", 127.x.x.x or ::1.
bool IsLoopbackListen(const std::string& strAddress);
