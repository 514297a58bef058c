// Where the stream server listens, as the user writes it: [ADDR:]PORT.
#pragma once

#include <cstdint>
#include <string>

#include "base/Outcome.h"

struct ListenAddress {
    std::string strAddress = "127.0.0.1";
    std::uint16_t nPort = 8080;
};

// "8080" (loopback), "0.0.0.0:8080", "192.168.1.5:8080", "[::]:8080", "localhost:0" (0: any free
// port). A line for the user when it is none of these; whether the address is this machine's
// is the server's to find out when it binds.
OutcomeOf<ListenAddress> ParseListenAddress(const std::string& strText);
