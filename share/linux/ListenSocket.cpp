/*
 * Lets a restarted server bind its port while old connections linger in TIME_WAIT.
 */
#include "share/ListenSocket.h"

void PrepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor,
                         boost::system::error_code& error) {
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
}
