// How a listening socket is prepared, which differs per system: on Linux a port whose last
// connections linger in TIME_WAIT can be bound again at once; on Windows the same option would let
// another program bind our port, so there it is taken exclusively instead.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

void PrepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor,
                         boost::system::error_code& error);
