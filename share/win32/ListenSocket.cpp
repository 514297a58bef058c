/*
 * Claims the port for this socket alone; on Windows, reuse_address would let sockets share a port
 * already in use.
 */
#include "share/ListenSocket.h"

#include <boost/asio/detail/socket_option.hpp>

void PrepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor,
                         boost::system::error_code& error) {
    using ExclusiveAddressUse =
        boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    acceptor.set_option(ExclusiveAddressUse(true), error);
}
