/*
 * Answers which rate a port opens at, from three sources in turn: this run's picks, the command
 * line, then the settings. Choose feeds the first and, for standard rates, the last.
 */
#include "ui/PortRates.h"

#include <algorithm>

#include "serial/LineRate.h"
#include "ui/ISettings.h"

CPortRates::CPortRates(ISettings& settings, std::optional<std::uint32_t> nCommandLineRate)
    : m_settings(settings), m_nCommandLineRate(nCommandLineRate) {}

std::uint32_t CPortRates::RateFor(const std::string& strPort) {
    if (const auto it = m_chosen.find(strPort); it != m_chosen.end()) {
        return it->second;
    }
    if (m_nCommandLineRate) {
        return *m_nCommandLineRate;
    }
    const std::optional<std::string> strStored = m_settings.Read(SETTINGS_GROUP, strPort);
    // Missing and unparsable text both end as nullopt, and so as the default.
    const std::optional<std::uint32_t> nStored =
        strStored ? LineRate::Parse(*strStored) : std::nullopt;
    return nStored && LineRate::IsStandard(*nStored) ? *nStored : LineRate::DEFAULT;
}

Outcome CPortRates::Choose(const std::string& strPort, std::uint32_t nRate) {
    m_chosen[strPort] = nRate;
    // A non-standard rate is not written, as RateFor would read it back as the default; an earlier
    // stored rate stays.
    if (!LineRate::IsStandard(nRate)) {
        return Outcome::Ok();
    }
    return m_settings.Write(SETTINGS_GROUP, strPort, std::to_string(nRate));
}

std::vector<std::uint32_t> CPortRates::Offered() const {
    std::vector<std::uint32_t> rates(LineRate::STANDARD.begin(), LineRate::STANDARD.end());
    if (m_nCommandLineRate && !LineRate::IsStandard(*m_nCommandLineRate)) {
        // upper_bound keeps the list ascending, which relies on STANDARD being ascending itself.
        rates.insert(std::upper_bound(rates.begin(), rates.end(), *m_nCommandLineRate),
                     *m_nCommandLineRate);
    }
    return rates;
}
