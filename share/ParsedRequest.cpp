/*
 * Fills the facts without copying text, so request must outlive them; nHostFields tells an absent
 * Host field from an empty one.
 */
#include "share/ParsedRequest.h"

RequestFacts FactsOf(const boost::beast::http::request<boost::beast::http::empty_body>& request) {
    namespace http = boost::beast::http;
    RequestFacts facts;
    facts.strMethod = request.method_string();
    facts.strTarget = request.target();
    facts.nHostFields = static_cast<int>(request.count(http::field::host));
    facts.strHost = request[http::field::host];
    facts.strAuthorization = request[http::field::authorization];
    return facts;
}
