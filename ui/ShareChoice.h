// Whether the camera is shared, and where: the window menu's "Share stream", kept between runs,
// and --serve for one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/Outcome.h"

class ISettings;

// Off unless the user turned it on; a stored value other than "1" or "0" reads as off, and a
// stored port that is no port as the default one. Window thread only.
class CShareChoice {
public:
    // strServe: --serve's [ADDR:]PORT, which shares this run and is not remembered.
    explicit CShareChoice(ISettings& settings, std::optional<std::string> strServe = std::nullopt)
        : m_settings(settings), m_strServe(std::move(strServe)) {}

    // Where sharing starts with the window: --serve's address, else the remembered port when the
    // item was ticked last; nothing when the window starts unshared.
    std::optional<std::string> AtStart();
    // Where the menu item shares: the remembered port, on loopback.
    std::string Chosen();
    // Remembers the tick, and the port with it so that the user finds it in the settings. A
    // failure, with a line for the user, when it could not be remembered.
    Outcome Choose(bool bOn);

    static constexpr const char* SETTINGS_GROUP = "Share";
    static constexpr const char* SETTINGS_NAME = "ShareStream";
    static constexpr const char* PORT_NAME = "Port";
    static constexpr std::uint16_t DEFAULT_PORT = 8080;

private:
    std::uint16_t Port();

    ISettings& m_settings;
    std::optional<std::string> m_strServe;
};
