// What the request rules read of a request Beast has parsed; the one place that knows both.
#pragma once

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

#include "share/RequestRules.h"

// The request line and the fields the rules look at, as views into request.
RequestFacts FactsOf(const boost::beast::http::request<boost::beast::http::empty_body>& request);
