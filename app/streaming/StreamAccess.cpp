/*
 * Turns a listen address into server options, and adds an access token kept in the settings when
 * the address reaches beyond loopback.
 */
#include "app/streaming/StreamAccess.h"

#include <optional>

#include "share/AccessToken.h"
#include "share/RequestRules.h"
#include "ui/ISettings.h"

OutcomeOf<std::string> CStreamAccess::Token(bool bNew) {
    const std::optional<std::string> strToken = m_settings.Read(SETTINGS_GROUP, TOKEN_NAME);
    // An empty stored value counts as no token, so it is replaced like a missing one.
    if (strToken && !strToken->empty() && !bNew) {
        return *strToken;
    }
    const std::string strMade = NewAccessToken();
    if (const Outcome kept = m_settings.Write(SETTINGS_GROUP, TOKEN_NAME, strMade); !kept) {
        return Outcome::Failed("the stream's token cannot be kept: " + kept.strLine);
    }
    return strMade;
}

OutcomeOf<StreamOptions> CStreamAccess::OptionsFor(const ListenAddress& where, bool bNewToken) {
    StreamOptions options;
    options.strAddress = where.strAddress;
    options.nPort = where.nPort;
    const bool bLoopback = IsLoopbackListen(where.strAddress);
    if (!bLoopback || bNewToken) {
        const OutcomeOf<std::string> token = Token(bNewToken);
        if (!token) {
            return token.Failure();
        }
        // Loopback gets here only with bNewToken: the fresh token is stored, but the options carry
        // none.
        options.strToken = bLoopback ? std::string() : *token;
    }
    return options;
}

bool IsLoopbackListen(const std::string& strAddress) {
    return strAddress == "localhost" || IsLoopbackAddress(strAddress);
}
