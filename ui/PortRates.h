// Which line rate each port is opened at.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Outcome.h"

class ISettings;

// A rate the user picks for a port counts from then on and is remembered for the next runs, by
// the port's name ("ttyUSB0", "COM5"). The command line's rate (--rate) stands for every port
// this run, in place of what is remembered, until the user picks another. A remembered value
// that is not one of the standard rates (damaged, or edited by hand) counts as the default.
// Window thread only.
class CPortRates {
public:
    CPortRates(ISettings& settings, std::optional<std::uint32_t> nCommandLineRate);

    std::uint32_t RateFor(const std::string& strPort);
    // The user picked nRate for strPort. A failure, with a line for the user, when it could not
    // be remembered; it counts for this run all the same. A rate outside the standard ones (from
    // the command line) counts for this run alone.
    Outcome Choose(const std::string& strPort, std::uint32_t nRate);
    // What the user can pick from, lowest first: the standard rates and the command line's.
    std::vector<std::uint32_t> Offered() const;

    static constexpr const char* SETTINGS_GROUP = "LineRate";

private:
    ISettings& m_settings;
    std::optional<std::uint32_t> m_nCommandLineRate;
    std::map<std::string, std::uint32_t> m_chosen;  // picked this run
};
