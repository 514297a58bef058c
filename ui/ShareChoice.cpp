/*
 * Decides whether sharing starts with the window and at what address, with a serve value given at
 * construction bypassing the settings.
 */
#include "ui/ShareChoice.h"

#include <algorithm>
#include <cctype>

#include "ui/ISettings.h"

std::optional<std::string> CShareChoice::AtStart() {
    if (m_strServe) {
        return m_strServe;
    }
    if (m_settings.Read(SETTINGS_GROUP, SETTINGS_NAME) != std::optional<std::string>("1")) {
        return std::nullopt;
    }
    return Chosen();
}

std::string CShareChoice::Chosen() {
    return std::to_string(Port());
}

Outcome CShareChoice::Choose(bool bOn) {
    Outcome remembered = m_settings.Write(SETTINGS_GROUP, SETTINGS_NAME, bOn ? "1" : "0");
    if (remembered) {
        // Chosen reads the port back through Port, so a missing or invalid one is stored as 8080.
        remembered = m_settings.Write(SETTINGS_GROUP, PORT_NAME, Chosen());
    }
    return remembered;
}

// 0 is kept as it is: any free port, which the addresses shown then name.
std::uint16_t CShareChoice::Port() {
    const std::optional<std::string> strPort = m_settings.Read(SETTINGS_GROUP, PORT_NAME);
    // The empty test is needed because all_of accepts an empty string and stoul would throw. Five
    // digits cannot overflow; "70000" gets past here and falls to the range check below.
    if (!strPort || strPort->empty() || strPort->size() > 5 ||
        !std::all_of(strPort->begin(), strPort->end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return DEFAULT_PORT;
    }
    const unsigned long nPort = std::stoul(*strPort);
    return nPort <= 65535 ? static_cast<std::uint16_t>(nPort) : DEFAULT_PORT;
}
